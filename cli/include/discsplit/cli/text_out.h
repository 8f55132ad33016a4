#pragma once
// The listing's escapes now live in platform/, where the catalogue writes names the same way.
#include "discsplit/platform/text_out.h"
