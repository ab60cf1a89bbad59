#pragma once
// The channel id of this build: the text at "/root/chid" of the application resource
// "chid.xml", "001" when the resource is missing, not XML or gives no text. Read once per
// process under a lock; any thread.
#include <string>

class LirvoChid {
public:
    static std::string getGeneralChid();
    // Forgets the kept id and reads the resource from `resourceDir` (the application's resources
    // when empty) at the next call. For tests.
    static void resetForTesting(const std::string& resourceDir = {});
};
