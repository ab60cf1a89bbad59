/*
 * Builds ICU's zh collator and alphabetic index once, then answers from them which section a text
 * belongs to and how two texts compare. The constructor translates each index bucket into a
 * section number up front, so a later lookup is a bucket search followed by an array read.
 * Collator and index fail independently: without the collator, comparison falls back to byte
 * order, and without the index each text is filed under "#".
 */
#include "kit/core/IndexedCollation.h"

#include <unicode/alphaindex.h>
#include <unicode/coll.h>
#include <unicode/unistr.h>

#include "kit/core/Log.h"

namespace kit {

// Defined here so that the header needs no ICU includes; this is also why the destructor is
// defaulted in this file, where the type is complete.
struct IndexedCollation::Icu {
    std::unique_ptr<icu::Collator> collator;
    std::unique_ptr<icu::AlphabeticIndex::ImmutableIndex> index;
    // Section of each bucket of the index: its letter, or "#" for the under-, in- and overflow
    // buckets and for any label that is not one Latin letter.
    std::vector<int> bucketSection;
};

IndexedCollation::IndexedCollation() : icu_(std::make_unique<Icu>()) {
    for (char c = 'A'; c <= 'Z'; ++c) titles_.emplace_back(1, c);
    titles_.emplace_back("#");

    const icu::Locale zh("zh");
    UErrorCode status = U_ZERO_ERROR;
    icu_->collator.reset(icu::Collator::createInstance(zh, status));
    if (U_FAILURE(status)) {
        log::warn("collation: no zh collator (%s)", u_errorName(status));
        // A null collator is what compare() tests for its fallback, so no half-made object may
        // stay here.
        icu_->collator.reset();
    }
    status = U_ZERO_ERROR;
    icu::AlphabeticIndex builder(zh, status);
    if (U_SUCCESS(status)) icu_->index.reset(builder.buildImmutableIndex(status));
    if (U_FAILURE(status) || !icu_->index) {
        log::warn("collation: no zh alphabetic index (%s)", u_errorName(status));
        icu_->index.reset();
        return;
    }
    // Pushes one entry per bucket, skipped by none, because sectionForString() uses ICU's bucket
    // number as the position. A normal bucket labelled "C" gives 'C' - 'A' = 2.
    for (int32_t i = 0; i < icu_->index->getBucketCount(); ++i) {
        const icu::AlphabeticIndex::Bucket* bucket = icu_->index->getBucket(i);
        int section = kOtherSection;
        if (bucket && bucket->getLabelType() == U_ALPHAINDEX_NORMAL) {
            std::string label;
            bucket->getLabel().toUTF8String(label);
            if (label.size() == 1 && label[0] >= 'A' && label[0] <= 'Z') section = label[0] - 'A';
        }
        icu_->bucketSection.push_back(section);
    }
}

IndexedCollation::~IndexedCollation() = default;

const IndexedCollation& IndexedCollation::current() {
    // Deliberately not destroyed, so references stay valid even while other statics are torn down
    // at exit.
    static const IndexedCollation* collation = new IndexedCollation();
    return *collation;
}

int IndexedCollation::sectionForString(std::string_view text) const {
    if (!icu_->index) return kOtherSection;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    const int32_t bucket = icu_->index->getBucketIndex(s, status);
    if (U_FAILURE(status) || bucket < 0 || size_t(bucket) >= icu_->bucketSection.size()) return kOtherSection;
    return icu_->bucketSection[size_t(bucket)];
}

int IndexedCollation::compare(std::string_view a, std::string_view b) const {
    if (!icu_->collator) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = icu_->collator->compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                                                           icu::StringPiece(b.data(), int32_t(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b);
    // Reduces ICU's result to -1, 0 or 1, the sign less() relies on.
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

}  // namespace kit
