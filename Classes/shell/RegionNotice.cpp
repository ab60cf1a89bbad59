/*
 * Builds the notice as one picture view with two labels placed on it, the title and a body that
 * joins both language texts. The two labels come from one helper, so their colours, shadow and
 * wrapping match and only frame, size and alignment differ.
 */
#include "shell/RegionNotice.h"

#include <string>

#include "kit/ui/Label.h"

using namespace kit;

namespace {

// The leading spaces indent the paragraph's first line, and the adjacent literals join without a
// separator, so each piece carries its own space at the break.
constexpr const char* kNoticeEnglish =
    "       We deeply apologize that due to license restrictions, currently we are unable to provide online music "
    "service for users who are outside of mainland China. We will continue to work diligently to make Lirvo "
    "globally, however, for the time being, we have to restrict its scope of use. Our ultimate goal is to make our "
    "service available everywhere in the world, and we greatly appreciate  your understanding and support for "
    "helping us to achieve this goal.";
constexpr const char* kNoticeChinese =
    "       非常抱歉，由于版权的限制，我们暂时不能为中国大陆以外地区的Lirvo用户提供在线服务。我们将继续努力实现Lirvo的全球服务，"
    "但是我们目前必须暂时限制其使用范围。我们最终的目标是让我们提供的服务能够无处不在。非常感谢您的谅解和支持。";

std::shared_ptr<Label> noticeLabel(const Rect& frame, const std::string& text, double size, TextAlignment alignment) {
    auto l = std::make_shared<Label>(frame);
    l->setBackgroundColor(Color::clear());
    l->setTextColor(Color::rgb255(82, 126, 146));
    l->setShadowColor(Color::white());
    l->setShadowOffset({0, 1});
    l->setLineBreakMode(LineBreakMode::TruncateTail);
    // Zero lifts the limit on lines, which the long body needs to wrap.
    l->setNumberOfLines(0);
    l->setFont(Font::system(size));
    l->setTextAlignment(alignment);
    l->setText(text);
    return l;
}

}  // namespace

std::shared_ptr<ImageView> makeRegionNoticeView() {
    // The x of 239 centres the panel in a width of 1024: (1024 - 546) / 2.
    auto notice = std::make_shared<ImageView>(Rect{239, 66, 546, 441});
    notice->setImage(Image::named("licensing_tips_no_btn.png"));
    notice->addSubview(noticeLabel({45, 46, 454, 20}, "提  示", 18, TextAlignment::Center));
    notice->addSubview(noticeLabel({45, 84, 454, 260}, std::string(kNoticeEnglish) + "\n" + kNoticeChinese, 16,
                                   TextAlignment::Left));
    notice->setHidden(true);
    return notice;
}
