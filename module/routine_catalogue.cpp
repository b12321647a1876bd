// The routine catalogue that the host reads through an instance, with the version-control record of
// this build inline.
#include "build_info.h"
#include "module/instance.h"
#include "perm/perm.h"

namespace qv {
namespace {

#define QV_BUILD_ID QVALEA_VERSION_TEXT "+" QVALEA_SOURCE_ID

constexpr const char* kProductBuild = "QVALEA " QV_BUILD_ID;
constexpr const char* kBuildTree = "qvalea-" QVALEA_SOURCE_ID;
constexpr const char* kComponentBuild = QV_BUILD_ID " " QVALEA_PLATFORM;

#undef QV_BUILD_ID

// Labels padded with spaces to 65 characters.
#define QV_HOTFIX_LABEL "NYX_VERSION_HOTFIX_NUMBER=                                       "
#define QV_IMAGE_LABEL "VERCON_IMAGE_DESCRIPTION=                                        "
static_assert(sizeof(QV_HOTFIX_LABEL) == kLabelTextLength + 1 &&
                  sizeof(QV_IMAGE_LABEL) == kLabelTextLength + 1,
              "label fields hold 65 characters and a terminator");

}  // namespace

// The two label fields are the module's only non-constant data besides host_context. They are not
// state: the module never writes them. They stay writable so that they land in the image's data
// section, where a build step finds the labels and overwrites the spaces in place.
char version_hotfix_label[kLabelFieldSize] = QV_HOTFIX_LABEL;
char version_image_label[kLabelFieldSize] = QV_IMAGE_LABEL;

constinit const RoutineCatalogue routine_catalogue = {
    kRoutineCount,
    registration_table,
    routine_table,
    VersionControlRecord{
        kProductBuild,
        kBuildTree,
        "",
        QVALEA_BUILD_TIME,
        "qvfnc",
        kComponentBuild,
        "qvext",
        kComponentBuild,
        "",
        "version",
        "::",
        "",
        version_hotfix_label,
        "",
        version_image_label,
        QVALEA_PLATFORM,
        QVALEA_BUILD_DATE,
        {},
    },
};

}  // namespace qv
