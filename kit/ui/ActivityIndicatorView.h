/*
 * Holds the state of a spinner view: its style, whether it runs, and whether stopping hides it.
 * Drawing reads the first two, and the hiding rule is applied on stopping or when the rule is set.
 */
#pragma once
#include "kit/ui/View.h"

namespace kit {

enum class ActivityIndicatorStyle { WhiteLarge = 0, White = 1, Gray = 2 };

// The spinner. Hidden while stopped unless told otherwise.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    ~ActivityIndicatorView() override;

    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle s);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);

    Size sizeThatFits(Size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    ActivityIndicatorStyle style_;
    bool animating_ = false;
    // Turning this off does not show a view that is already hidden; startAnimating does.
    bool hidesWhenStopped_ = true;
};

}  // namespace kit
