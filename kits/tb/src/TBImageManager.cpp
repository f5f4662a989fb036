#include "tb/TBImageManager.h"

#include <memory>

#include "tb/TBImageLoader.h"

namespace tb {

TBImage::TBImage(TBImageRep* rep) : rep_(rep) {
    if (rep_) ++rep_->ref_count;
}

TBImage& TBImage::operator=(const TBImage& o) {
    if (rep_ == o.rep_) return *this;
    TBImage keep(o);
    std::swap(rep_, keep.rep_);
    return *this;
}

TBImage::~TBImage() {
    if (rep_ && --rep_->ref_count == 0) {
        if (rep_->manager) rep_->manager->RemoveImageRep(rep_);
        else delete rep_;  // the manager went first and handed it over
    }
}

TBImageManager::TBImageManager() = default;

TBImageManager::~TBImageManager() {
    // Handles may outlive the manager; they must not call back into it.
    for (auto& [id, rep] : images_) {
        rep->manager = nullptr;
        rep->fragment = nullptr;
        rep.release();  // every rep in the map has a live handle, which deletes it
    }
}

TBImage TBImageManager::GetImage(const char* filename) {
    if (!filename || !*filename) return TBImage();
    TBID id(filename);
    auto it = images_.find(id);
    if (it != images_.end()) return TBImage(it->second.get());
    auto rep = std::make_unique<TBImageRep>();
    rep->path = filename;
    rep->manager = this;
    std::unique_ptr<TBImageLoader> loader(TBImageLoader::CreateFromFile(filename));
    if (loader && loader->Data() && loader->Width() > 0 && loader->Height() > 0) {
        rep->fragment = fragments_.CreateNewFragment(id, loader->Width(), loader->Height(), loader->Data());
        if (rep->fragment) {
            rep->width = loader->Width();
            rep->height = loader->Height();
        }
    }
    TBImageRep* raw = rep.get();
    images_[id] = std::move(rep);
    return TBImage(raw);
}

void TBImageManager::RemoveImageRep(TBImageRep* rep) {
    // Fragments stay in the atlas; the rep is dropped so a changed file
    // is read again on next use.
    images_.erase(TBID(rep->path.c_str()));
}

}  // namespace tb
