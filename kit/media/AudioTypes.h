/*
 * Declares plain data only: status codes, format identifiers, linear PCM flag bits and two
 * fixed-layout descriptions whose sizes are checked at compile time.
 */
#pragma once
// The audio descriptions shared by the file reader, the stream parser and the output queue,
// with the field layout the players expect of them.
#include <cstdint>

namespace kit {

// Status answered by every audio call; 0 is success.
using AudioStatus = int32_t;
inline constexpr AudioStatus kAudioNoErr = 0;
// The error codes are all negative, so a caller has to compare with kAudioNoErr; a test for values
// above 0 would miss them.
inline constexpr AudioStatus kAudioErrParam = -50;
inline constexpr AudioStatus kAudioErrInvalidFile = -40001;
inline constexpr AudioStatus kAudioErrEndOfFile = -40002;
inline constexpr AudioStatus kAudioErrIO = -40003;
inline constexpr AudioStatus kAudioErrNotOptimized = -40004;
inline constexpr AudioStatus kAudioQueueErrDisposed = -66671;
inline constexpr AudioStatus kAudioQueueErrInvalidBuffer = -66687;
inline constexpr AudioStatus kAudioQueueErrBufferEmpty = -66686;
inline constexpr AudioStatus kAudioQueueErrInvalidRunState = -66678;
inline constexpr AudioStatus kAudioQueueErrQueueStopped = -66668;
inline constexpr AudioStatus kAudioQueueErrCodecError = -66674;
inline constexpr AudioStatus kAudioQueueErrBufferInQueue = -66679;
inline constexpr AudioStatus kAudioQueueErrInvalidProperty = -66684;
inline constexpr AudioStatus kAudioQueueErrCannotStart = -66681;
inline constexpr AudioStatus kAudioQueueErrInvalidDevice = -66680;

// Each identifier packs four ASCII characters, the first in the highest byte: 0x2E, 0x6D, 0x70,
// 0x31 spell '.mp1'.
inline constexpr uint32_t kAudioFormatMPEGLayer1 = 0x2E6D7031;  // '.mp1'
inline constexpr uint32_t kAudioFormatMPEGLayer2 = 0x2E6D7032;  // '.mp2'
inline constexpr uint32_t kAudioFormatMPEGLayer3 = 0x2E6D7033;  // '.mp3'
inline constexpr uint32_t kAudioFormatLinearPCM = 0x6C70636D;   // 'lpcm'

// Flags of linear PCM.
inline constexpr uint32_t kAudioFormatFlagIsFloat = 1u << 0;
inline constexpr uint32_t kAudioFormatFlagIsBigEndian = 1u << 1;
inline constexpr uint32_t kAudioFormatFlagIsSignedInteger = 1u << 2;
// The flags are separate bits and combine with |: signed integer and packed together give 4 + 8 =
// 12.
inline constexpr uint32_t kAudioFormatFlagIsPacked = 1u << 3;

struct AudioStreamBasicDescription {
    double mSampleRate = 0;
    uint32_t mFormatID = 0;
    uint32_t mFormatFlags = 0;
    uint32_t mBytesPerPacket = 0;
    uint32_t mFramesPerPacket = 0;
    uint32_t mBytesPerFrame = 0;
    uint32_t mChannelsPerFrame = 0;
    uint32_t mBitsPerChannel = 0;
    uint32_t mReserved = 0;
};
// One 8-byte double and eight 4-byte fields make 8 + 32 = 40. The check catches a changed size,
// but not two fields of equal size that trade places.
static_assert(sizeof(AudioStreamBasicDescription) == 40);

struct AudioStreamPacketDescription {
    int64_t mStartOffset = 0;
    uint32_t mVariableFramesInPacket = 0;
    uint32_t mDataByteSize = 0;
};
// 8 + 4 + 4 = 16 bytes, with no padding between packets in an array.
static_assert(sizeof(AudioStreamPacketDescription) == 16);

}  // namespace kit
