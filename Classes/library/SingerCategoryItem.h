#pragma once
// A singer of the device's songs as one group: the singer's name, how many songs it has and the
// section it is filed under. No screen makes one: the local singer page works with tiles.
#include <cstdint>
#include <string>

class SingerCategoryItem {
public:
    virtual ~SingerCategoryItem() = default;

    const std::string& singerName() const { return singerName_; }
    void setSingerName(std::string v) { singerName_ = std::move(v); }
    int32_t songCount() const { return songCount_; }
    void setSongCount(int32_t v) { songCount_ = v; }
    int32_t sectionNum() const { return sectionNum_; }
    void setSectionNum(int32_t v) { sectionNum_ = v; }

    // The index key: "#" for an empty name; the first character upper-cased when it is ASCII;
    // else the upper-cased Mandarin initial of that character ("#" when it has none).
    std::string getTheSingerNameFirst() const;

private:
    std::string singerName_;
    int32_t songCount_ = 0;
    int32_t sectionNum_ = 0;
};
