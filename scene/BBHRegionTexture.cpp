#include "scene/BBHRegionTexture.h"

#include "platform/runtime/ClassBuilder.h"

BBHRegionTexture::BBHRegionTexture(const BBHTexture& texture) { shareRecordOf(texture); }

void BBHRegionTexture::bind() {
  BBHTexture::bind();
  const texture_s* record = texture();
  if (!record || record->potWidth == 0 || record->potHeight == 0) return;
  const auto potWidth = float(record->potWidth), potHeight = float(record->potHeight);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glTranslatef(region_.origin.x / potWidth, region_.origin.y / potHeight, 0);
  glScalef(region_.size.width / potWidth, region_.size.height / potHeight, 1);
  glMatrixMode(GL_MODELVIEW);
}

// The region's mapping is set even on an unpadded atlas, so it is always taken back.
void BBHRegionTexture::unbind() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

BOPBOP_REGISTER(BBHRegionTexture) {}
