#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/Result.h"
#include "platform/display/MovieClip.h"
#include "platform/display/SvgDocument.h"

namespace vexelon {

// Artwork drawn in any SVG editor, turned into display objects that code addresses by name.
// How a file is read:
//
// - Origin. The point (0, 0) of the file's user space is the asset's origin, the point by which
//   code places it; draw at negative coordinates for a control anchored by its right or bottom
//   edge. The viewBox only frames the drawing in the editor: nothing is cut off at its edges.
// - Frames. The direct children <g id="frame-1"> … <g id="frame-N"> of the <svg> element, or of
//   a named group, are the frames 1 … N of that clip (numbered without gaps, in any order in the
//   file). An id may also end in "-frame-N", "_frame-N" or ".frame-N", so that the frames of
//   nested clips keep ids unique ("icon-frame-1"). A frame's content shows on that frame only;
//   everything else in the element shows on every frame. File order is drawing order: what
//   comes before a frame group lies beneath the frame's content. A frame group's transform
//   applies to its content; its other properties are ignored (frames hidden in the editor show).
// - Named children. A <g> with an id becomes a MovieClip named by the id (with frames of its own
//   if it holds frame groups), placed by its transform attribute (translation, scale and
//   rotation; a skew is not supported), with its content in its own coordinates. Its opacity
//   becomes the clip's alpha and display="none" or visibility="hidden" make it invisible. It
//   belongs to the nearest enclosing named group (or the asset), through any unnamed groups and
//   frame groups; inside a frame group it is there on that frame only.
// - Text fields. A <text> with an id becomes a TextField named by the id, drawn by Pango so that
//   code can change it: its character data is the text (each <tspan> a line of its own), its x
//   and y the first baseline's alignment point, and it reads text-anchor (start, middle, end),
//   font-size (px or pt), fill (#rgb, #rrggbb, rgb(), a few colour names), font-family and
//   font-weight (bold unless the file says otherwise).
// - Artwork. Every other drawn element (shapes, paths, images, unnamed text, unnamed groups
//   without named children) is drawn by librsvg where it lies; consecutive ones make one
//   SvgArt. An unnamed group that holds named children passes its transform, opacity and
//   visibility on to them; its clip, mask and filters apply to its artwork only. What sits in
//   <defs>, styles and editor metadata is not drawn by itself but can be used by the rest.
// - Clips start stopped on frame 1.
class SvgAsset {
 public:
  static constexpr size_t MAX_FILE_BYTES = 32 * 1024 * 1024;
  static constexpr int MAX_FRAMES = 100000;

  static Result<SvgAsset> fromFile(const std::string& path);
  // basePath: where relative references (images) are looked for; empty: nowhere.
  static Result<SvgAsset> fromData(std::string_view svg, const std::string& basePath = {});

  // A new tree of display objects at every call; the clips share the one document.
  std::shared_ptr<MovieClip> instantiate() const;

  struct Node;

 private:
  SvgAsset(std::shared_ptr<const Node> root, std::shared_ptr<const SvgDocument> document)
      : _root(std::move(root)), _document(std::move(document)) {}

  std::shared_ptr<const Node> _root;
  std::shared_ptr<const SvgDocument> _document;
};

}  // namespace vexelon
