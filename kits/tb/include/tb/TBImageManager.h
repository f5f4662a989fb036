#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "tb/TBBitmapFragment.h"
#include "tb/TBID.h"

namespace tb {

class TBImageManager;

// One loaded image, shared by every TBImage that names the same path.
class TBImageRep {
public:
    int width = 0, height = 0;
    TBBitmapFragment* fragment = nullptr;
    std::string path;
    int ref_count = 0;
    TBImageManager* manager = nullptr;
};

// A reference-counted handle; an empty image (missing file) has size 0.
class TBImage {
public:
    TBImage() = default;
    explicit TBImage(TBImageRep* rep);
    TBImage(const TBImage& o) : TBImage(o.rep_) {}
    TBImage& operator=(const TBImage& o);
    ~TBImage();

    bool IsEmpty() const { return !rep_ || !rep_->fragment; }
    int Width() const { return rep_ ? rep_->width : 0; }
    int Height() const { return rep_ ? rep_->height : 0; }
    TBBitmapFragment* GetBitmap() const { return rep_ ? rep_->fragment : nullptr; }

private:
    TBImageRep* rep_ = nullptr;
};

class TBImageManager {
public:
    TBImageManager();
    ~TBImageManager();
    // Loads through TBImageLoader on first use; later calls share the image.
    TBImage GetImage(const char* filename);
    int GetNumImages() const { return static_cast<int>(images_.size()); }

    void RemoveImageRep(TBImageRep* rep);  // the last handle went away

private:
    TBBitmapFragmentManager fragments_;
    std::unordered_map<TBID, std::unique_ptr<TBImageRep>> images_;
};

}  // namespace tb
