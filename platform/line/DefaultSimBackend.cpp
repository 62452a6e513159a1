/*
 * Supplies the backend factory for builds without the voice modems.
 */
#include "DefaultLineBackend.h"
#include "SimLineBackend.h"

namespace EzTapi {

std::unique_ptr<LineBackend> makeDefaultLineBackend() {
    return std::make_unique<SimLineBackend>();
}

} // namespace EzTapi
