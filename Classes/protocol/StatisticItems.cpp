/*
 * Builds the text line of each statistics record; every buildLine() passes its type code and
 * fields to packageStatisticLine(), and the order in its braces is the column order of the line.
 */
#include "protocol/StatisticItems.h"

// "EP" with the fields "7", nil and "a|b" gives "EP|7||ab|" and CR LF.
std::string packageStatisticLine(const char* typeCode, const std::vector<const OptText*>& fields) {
    std::string line;
    if (typeCode) {
        line += typeCode;
        line += '|';
    }
    for (const OptText* f : fields) {
        // A null pointer or a nil field adds no text but still gets its "|", so later columns keep
        // their position.
        if (f && *f)
            for (char c : **f)
                if (c != '|' && c != '\r' && c != '\n') line += c;
        line += '|';
    }
    line += "\r\n";
    return line;
}

std::string StatisticItem::buildLine() const {
    // A null type code leaves out the leading column altogether, not just its text.
    return packageStatisticLine(nullptr,
                                {&uID_, &version_, &songFolder_, &songID_, &startTime_, &endTime_, &netEnvir_});
}

std::string PlayErrorStatisticItem::buildLine() const {
    return packageStatisticLine("EP", {&uID_, &version_, &kivo_, &musicid_, &occurTime_, &netenv_});
}

std::string DownloadStatisticItem::buildLine() const {
    return packageStatisticLine("D", {&uID_, &version_, &kivo_, &vip_, &musicid_, &dir_, &quality_, &finishtime_});
}

std::string DownloadErrorStatisticItem::buildLine() const {
    return packageStatisticLine("ED", {&uID_, &version_, &kivo_, &musicid_, &occurTime_, &netenv_});
}

std::string PlayMVStatisticItem::buildLine() const {
    return packageStatisticLine("MC", {&uID_, &version_, &kivo_, &mvID_, &startTime_, &endTime_});
}

std::string PlayMVErrorStatisticItem::buildLine() const {
    return packageStatisticLine("ME", {&uID_, &version_, &kivo_, &mvID_, &occurTime_, &netenv_});
}
