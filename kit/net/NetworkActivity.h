#pragma once
// The status bar's network activity indicator.
namespace kit {

void setNetworkActivityIndicatorVisible(bool visible);
bool networkActivityIndicatorVisible();

}  // namespace kit
