// The picture frames are drawn in, as the window procedure turns it.
#pragma once

// The picture key: the faithful picture becomes the enhanced one and back, and the view is
// drawn again.
constexpr int PictureKey = 'P';
void turnPicture();
