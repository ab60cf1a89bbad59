/*
 * Feeds the same samples to a capture as two queue streams and as the mix, first with a WAV file
 * and then without one, to show where each goes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kit/media/AudioOutput.h"
#include "kit/store/Files.h"
#include "support/TempHome.h"

TEST(AudioCapture, AWavCaptureWritesItsOwnFileOnly) {
    testsupport::TempHome home;
    const std::string dir = home.path() + "/out";
    ASSERT_TRUE(kit::Files::createDirectories(dir));
    const std::vector<int16_t> frames(2 * 441, 1000);
    {
        // The capture ends with this block, before the file's size is read.
        kit::AudioCapture capture(dir + "/played.wav");
        ASSERT_TRUE(capture.wavOpen());
        capture.appendQueue(1, 22050, 1, frames.data(), 441);
        capture.appendQueue(2, 44100, 2, frames.data(), 441);
        capture.appendMixed(frames.data(), 441);
        EXPECT_TRUE(capture.queueStreams().empty());
    }
    EXPECT_EQ(kit::Files::contentsOfDirectory(dir), (std::vector<std::string>{"played.wav"}));
    // A 44-byte header and 441 stereo frames of 4 bytes make 1808 bytes; the queue streams add
    // nothing.
    EXPECT_EQ(kit::Files::fileSize(dir + "/played.wav"), std::optional<uint64_t>(44 + 441 * 4));

    // Without a file, each queue's stream is kept for the tests that compare it.
    kit::AudioCapture memory;
    memory.appendQueue(1, 22050, 1, frames.data(), 441);
    ASSERT_EQ(memory.queueStreams().size(), 1u);
    EXPECT_EQ(memory.queueSamples(1).size(), 441u);
}
