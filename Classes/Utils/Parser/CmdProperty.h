#pragma once
// Accessors of the result holders and row items.
//
// A text is nil until it is set; handing nil (a null C text or an empty optional) to a setter
// keeps the old text, so a copy step may pass whatever its source holds. A picture behaves the
// same way with a null pointer.
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kit {
struct ImageData;
}

#define CMD_TEXT_PROPERTY(name, setter)                                            \
public:                                                                            \
    const std::optional<std::string>& name() const { return name##_; }            \
    void setter(const char* v) {                                                   \
        if (v) name##_ = std::string(v);                                           \
    }                                                                              \
    void setter(std::optional<std::string> v) {                                    \
        if (v) name##_ = std::move(v);                                             \
    }                                                                              \
                                                                                   \
private:                                                                           \
    std::optional<std::string> name##_;

#define CMD_VALUE_PROPERTY(Type, name, setter, initial) \
public:                                                 \
    Type name() const { return name##_; }               \
    void setter(Type v) { name##_ = v; }                \
                                                        \
private:                                                \
    Type name##_ = initial;

#define CMD_PICTURE_PROPERTY(name, setter)                                    \
public:                                                                       \
    const std::shared_ptr<kit::ImageData>& name() const { return name##_; }   \
    void setter(std::shared_ptr<kit::ImageData> v) {                          \
        if (v) name##_ = std::move(v);                                        \
    }                                                                         \
                                                                              \
private:                                                                      \
    std::shared_ptr<kit::ImageData> name##_;
