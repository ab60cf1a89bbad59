#pragma once
#include <cstdint>

// The largest sizes pictures from outside are shown at: a picture is read at most at that size,
// so a huge one costs no more memory than one that fits.
//
// A cover or a list picture: the full-screen player's 240 x 240 album picture is the largest
// place one shows.
inline constexpr int kLargestCoverSide = 240;
// Any other picture (adverts, pictures by address): the screen's longer side.
inline constexpr int kLargestPictureSide = 1024;
// The most pixels a picture's header may declare. Reading costs time in proportion to them,
// however small the picture is kept (a PNG cannot be read smaller), and no real cover or advert
// comes near; a picture declaring more is refused before it is read and shows its placeholder,
// as a web page's pictures past their budget do.
inline constexpr int64_t kMaxPictureSourcePixels = int64_t(16) << 20;
