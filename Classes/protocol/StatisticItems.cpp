#include "protocol/StatisticItems.h"

std::string packageStatisticLine(const char* typeCode, const std::vector<const OptText*>& fields) {
    std::string line;
    if (typeCode) {
        line += typeCode;
        line += '|';
    }
    for (const OptText* f : fields) {
        if (f && *f)
            for (char c : **f)
                if (c != '|' && c != '\r' && c != '\n') line += c;
        line += '|';
    }
    line += "\r\n";
    return line;
}

const std::string& PlayErrorStatisticItem::packageItem() {
    packageAll_ = packageStatisticLine("EP", {&uID_, &version_, &kivo_, &musicid_, &occurTime_, &netenv_});
    return packageAll_;
}

const std::string& StatisticItem::packageItem() {
    packageAll_ =
        packageStatisticLine(nullptr, {&uID_, &version_, &songFolder_, &songID_, &startTime_, &endTime_, &netEnvir_});
    return packageAll_;
}
