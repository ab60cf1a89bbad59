#pragma once
// The largest sizes pictures from outside are shown at: a picture is read at most at that size,
// so a huge one costs no more memory than one that fits.
//
// A cover or a list picture: the full-screen player's 240 x 240 album picture is the largest
// place one shows.
inline constexpr int kLargestCoverSide = 240;
// Any other picture (adverts, pictures by address): the screen's longer side.
inline constexpr int kLargestPictureSide = 1024;
