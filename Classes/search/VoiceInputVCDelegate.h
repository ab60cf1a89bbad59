#pragma once
// What the voice input dialog tells the screen that opened it: cancelled, failed to start, or
// done with the recognised sentences (none of them empty), in the order the server gave them.
// Every call arrives on the main thread and names the dialog.
#include <string>
#include <vector>

#include "PeltoAudio/Audio/AudioResult.h"

class VoiceInputVC;

class VoiceInputVCDelegate {
public:
    virtual ~VoiceInputVCDelegate() = default;
    virtual void voiceInputCanceled(VoiceInputVC* dialog) = 0;
    virtual void voiceInputError(VoiceInputVC* dialog, const std::string& description) = 0;
    virtual void voiceInputDone(VoiceInputVC* dialog, const std::vector<AudioResultPtr>& arrayAudioResult) = 0;
};
