// Record lines of every statistics class and the upload frame.
#include <gtest/gtest.h>

#include "LvUtils/GZIPHelper.h"
#include "protocol/StatisticItems.h"
#include "protocol/StatisticManager.h"

namespace {
// The item comes in by value, so packaging works on a copy and the caller's record keeps its
// state.
template <class T>
std::string lineOf(T item) {
    return item.packageItem();
}
}  // namespace

// A field that was not set still gets its column, so a reader can find values by position. The ED
// record sets only its music id and still writes all six fields after the type code.
TEST(StatisticRecordTest, EveryClassWritesItsTypeCodeAndFieldsInOrder) {
    StatisticItem listen;
    listen.setUID(std::string("u1"));
    listen.setVersion(std::string("171"));
    listen.setSongFolder(std::string("09000"));
    listen.setStartTime(std::string("1700000000000"));
    listen.setEndTime(std::string("1700000007000"));
    listen.setNetEnvir(std::string(""));

    PlayErrorStatisticItem ep;
    ep.setUID(std::string("u1"));
    ep.setVersion(std::string("171"));
    ep.setMusicid(std::string("42"));
    ep.setOccurTime(std::string("5"));
    ep.setNetenv(std::string("w"));

    DownloadStatisticItem d;
    d.setUID(std::string("u1"));
    d.setVersion(std::string("171"));
    d.setKivo(std::string("10001"));
    d.setVip(std::string("1"));
    d.setMusicid(std::string("42"));
    d.setDir(std::string("dir"));
    d.setQuality(std::string("320"));
    d.setFinishtime(std::string("9"));

    DownloadErrorStatisticItem ed;
    ed.setMusicid(std::string("42"));
    PlayMVStatisticItem mc;
    mc.setMvID(std::string("mv7"));
    mc.setStartTime(std::string("1"));
    mc.setEndTime(std::string("8"));
    PlayMVErrorStatisticItem me;
    me.setKivo(std::string("10001"));
    me.setNetenv(std::string("g"));

    // The plain listen record carries no type code and begins with the user id. The other classes
    // put their code first, then user id and version.
    const std::pair<std::string, std::string> cases[] = {
        {lineOf(listen), "u1|171|09000||1700000000000|1700000007000||\r\n"},
        {lineOf(ep), "EP|u1|171||42|5|w|\r\n"},
        {lineOf(d), "D|u1|171|10001|1|42|dir|320|9|\r\n"},
        {lineOf(ed), "ED||||42|||\r\n"},
        {lineOf(mc), "MC||||mv7|1|8|\r\n"},
        {lineOf(me), "ME|||10001|||g|\r\n"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(StatisticRecordTest, ValuesCannotAddFieldsOrLines) {
    PlayErrorStatisticItem ep;
    // Separators and line ends are removed from a value, not escaped: "4|2", CR LF and "EP|x" join
    // into "42EPx", one field on one line.
    ep.setMusicid(std::string("4|2\r\nEP|x"));
    EXPECT_EQ(ep.packageItem(), "EP||||42EPx|||\r\n");
    EXPECT_EQ(ep.packageAll(), ep.packageItem()) << "the last line is kept";
}

TEST(StatisticRecordTest, UploadFrameCarriesTheLengthAndTheWholeFileEvenWhenTiny) {
    // Four bytes are fewer than a gzip header and trailer alone, so the first text must grow. The
    // second shrinks and needs more than one length byte.
    for (const std::string& text : {std::string("a|\r\n"), std::string(30000, 'x')}) {
        auto body = StatisticManager::encodeWithDest(text);
        ASSERT_TRUE(body) << "a file whose gzip form is longer than itself still uploads";
        ASSERT_GT(body->size(), 5u);
        EXPECT_EQ((*body)[0], '@');
        // The length is big-endian: 30000 arrives as 00 00 75 30. Each char passes through uint8_t
        // first, because a signed char above 0x7f would otherwise spread its sign over the higher
        // bytes.
        const uint32_t n = (uint32_t(uint8_t((*body)[1])) << 24) | (uint32_t(uint8_t((*body)[2])) << 16) |
                           (uint32_t(uint8_t((*body)[3])) << 8) | uint32_t(uint8_t((*body)[4]));
        EXPECT_EQ(n, text.size());
        // The gzip data starts after the "@" and the four length bytes, and the length counts the
        // text before compression.
        auto inflated = GZIPHelper::uncompressZippedData(body->substr(5));
        ASSERT_TRUE(inflated);
        EXPECT_EQ(*inflated, text);
    }
}
