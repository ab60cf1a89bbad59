#pragma once
// The pieces the small dialogs share (account panel, login panel, custom alert, global dialog):
// their buttons with dark-blue titles on a picture (and the white-titled buttons of list pages),
// their input fields with a blank left margin, and the size of the form sheet they are presented
// in. Main thread only.
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/TextField.h"

namespace dialog {

// Dark blue, the dialogs' title and button colour.
kit::Color darkBlue();

// A button on the pictures (normal, highlighted) with the title in both states: dark blue with a
// white shadow offset (0, 1), the system font of the size, tail truncation.
std::shared_ptr<kit::Button> makeButton(const kit::Rect& frame, const std::string& title, const char* normal,
                                        const char* highlighted, double fontSize, const std::string& label);

// A button of a list page's bar on the pictures (png files read by path): a white title with a
// half-black shadow offset (0, 1), system font 16, tail truncation.
std::shared_ptr<kit::Button> makeListButton(const kit::Rect& frame, const std::string& title, const char* normal,
                                            const char* highlighted, const std::string& label);

// An input field on its background picture: a blank 20 x 41 left margin always shown, the text
// centred vertically, the clear button while editing, no autocorrection.
std::shared_ptr<kit::TextField> makeField(const kit::Rect& frame, double fontSize, const char* background,
                                          const std::string& label, std::weak_ptr<kit::TextFieldDelegate> delegate);

// Makes the form sheet holding a presented view `width` x `height`: its container keeps its y,
// is centred horizontally on its old frame and follows the top and bottom margins; the
// container and the view get a clear background. Nothing for a view that is not presented.
void fitSheet(kit::View& presented, double width, double height);

}  // namespace dialog
