/*
 * Bundles a topic string with one owning and one non-owning object reference; the shorter
 * factories fill the parts they lack with empty values and go through the three-argument one.
 */
#pragma once
// A topic with a strong and a weak object, for callers that tag their requests.
#include <memory>
#include <string>

class Mini_TTUserInfo {
public:
    static std::shared_ptr<Mini_TTUserInfo> topic(std::string topic, std::shared_ptr<void> strong,
                                                  std::weak_ptr<void> weak) {
        auto info = std::make_shared<Mini_TTUserInfo>();
        info->_topic = std::move(topic);
        info->_strong = std::move(strong);
        info->_weak = std::move(weak);
        return info;
    }
    static std::shared_ptr<Mini_TTUserInfo> topic(std::string t) { return topic(std::move(t), nullptr, {}); }
    static std::shared_ptr<Mini_TTUserInfo> weak(std::weak_ptr<void> w) { return topic("", nullptr, std::move(w)); }

    const std::string& topicName() const { return _topic; }
    const std::shared_ptr<void>& strong() const { return _strong; }
    // Null once the object is gone; otherwise the returned pointer keeps it alive while the caller
    // holds it.
    std::shared_ptr<void> weakObject() const { return _weak.lock(); }

private:
    std::string _topic;
    std::shared_ptr<void> _strong;
    std::weak_ptr<void> _weak;
};
