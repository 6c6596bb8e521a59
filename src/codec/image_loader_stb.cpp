// The engine's image loader, olc::ImageLoader_STB, as the tool defines it: loading a sheet
// (LoadSheet) and saving one (SaveSheet), with the engine's result codes.
#include "olc/image_loader.h"

#include <optional>

#include "codec/sheet_decode.h"
#include "codec/sheet_save.h"

namespace {

olc::rcode CodeOf(const std::optional<Failure>& failure) {
  if (!failure) return olc::OK;
  return failure->kind == Failure::Kind::kNoSuchFile ? olc::NO_FILE : olc::FAIL;
}

}  // namespace

olc::rcode olc::ImageLoader_STB::LoadImageResource(olc::Sprite* spr, const std::string& file, olc::ResourcePack*) {
  return CodeOf(LoadSheet(file, spr));
}

olc::rcode olc::ImageLoader_STB::SaveImageResource(olc::Sprite* spr, const std::string& file) {
  return CodeOf(SaveSheet(*spr, file));
}
