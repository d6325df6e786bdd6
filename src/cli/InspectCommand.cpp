#include <iostream>
#include <nlohmann/json.hpp>

#include "camera/PhotoReader.h"
#include "cli/Commands.h"
#include "engine/Dizor.h"

namespace vexelon::cli {

int runInspect(const InspectOptions& options) {
  Dizor dizor;
  auto eaten = eatPhotoFile(dizor, options.photo, options.screen);
  if (!eaten) return fail(eaten.error().message);
  const Photo& photo = eaten->photo;

  const nlohmann::ordered_json out = {
      {"width", photo.storedWidth},
      {"height", photo.storedHeight},
      {"orientation", photo.orientation},
      {"uprightWidth", photo.picture.width()},
      {"uprightHeight", photo.picture.height()},
      {"scale", eaten->scale},
      {"screenWidth", dizor.w()},
      {"screenHeight", dizor.h()},
      {"otsuThreshold", dizor.otsuThreshold()},
  };
  std::cout << out.dump() << '\n';
  return 0;
}

}  // namespace vexelon::cli
