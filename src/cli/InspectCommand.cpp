#include <iostream>
#include <nlohmann/json.hpp>

#include "Dizor.h"
#include "camera/PhotoReader.h"
#include "cli/Commands.h"

namespace vexelon::cli {

int runInspect(const InspectOptions& options) {
  auto photo = readPhotoFile(options.photo);
  if (!photo) return fail(photo.error().message);

  Dizor dizor;
  const auto scale = dizor.eat(photo->picture, options.screen.width, options.screen.height);
  if (!scale) return fail(options.photo, scale.error().message);

  const nlohmann::ordered_json out = {
      {"width", photo->storedWidth},
      {"height", photo->storedHeight},
      {"orientation", photo->orientation},
      {"uprightWidth", photo->picture.width()},
      {"uprightHeight", photo->picture.height()},
      {"scale", scale.value()},
      {"screenWidth", dizor.w()},
      {"screenHeight", dizor.h()},
      {"otsuThreshold", dizor.otsuThreshold()},
  };
  std::cout << out.dump() << '\n';
  return 0;
}

}  // namespace vexelon::cli
