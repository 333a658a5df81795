/*
 * Creates one image per id up front, so get is a bounds check and an index: with firstId_ 1002, id
 * 1005 is images_[3].
 */
#include "editor/BitmapSet.h"

#include "gui/ImageResource.h"

// images_ is sized from count_, so count_ must stay declared before it.
BitmapSet::BitmapSet(std::int32_t firstId, std::int32_t count)
    : firstId_(firstId), count_(count < 0 ? 0 : count), images_(new ImageResource*[count_]) {
  for (std::int32_t i = 0; i < count_; ++i) images_[i] = new ImageResource(firstId_ + i);
}

BitmapSet::~BitmapSet() {
  for (std::int32_t i = 0; i < count_; ++i) images_[i]->releaseRef();
  delete[] images_;
}

ImageResource* BitmapSet::get(std::int32_t id) const {
  if (id < firstId_ || id >= firstId_ + count_) return nullptr;
  return images_[id - firstId_];
}
