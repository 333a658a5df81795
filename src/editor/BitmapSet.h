#pragma once

#include <cstdint>

class ImageResource;

// The images of a run of consecutive resource ids, all loaded at once. An id
// without a resource still gets an image, of size 0 × 0, that draws nothing.
class BitmapSet {
 public:
  BitmapSet(std::int32_t firstId, std::int32_t count);
  // Releases one reference of every image.
  ~BitmapSet();
  BitmapSet(const BitmapSet&) = delete;
  BitmapSet& operator=(const BitmapSet&) = delete;

  // Null for an id outside the set.
  ImageResource* get(std::int32_t id) const;

  std::int32_t firstId() const { return firstId_; }
  std::int32_t count() const { return count_; }

 private:
  std::int32_t firstId_;
  std::int32_t count_;
  ImageResource** images_;
};
