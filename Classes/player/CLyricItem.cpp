/*
 * Anchors the lyric candidate's virtual destructor in one translation unit.
 */
#include "player/CLyricItem.h"

CLyricItem::~CLyricItem() = default;
