#include "Factories.h"

namespace qel::config {

PtreeSkeletonizerFactory::PtreeSkeletonizerFactory() {}

PtreeFilterFactory::PtreeFilterFactory() {}

PtreeOrientationFactory::PtreeOrientationFactory()
{
    add("Dummy", nullptr);
}

XMLSkeletonizerFactory::XMLSkeletonizerFactory() {}

XMLFilterFactory::XMLFilterFactory() {}

XMLOrientationFactory::XMLOrientationFactory() {}

} // namespace qel::config
