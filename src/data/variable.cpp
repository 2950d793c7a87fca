// Variables are header-only; this unit keeps the common instantiations in one place.
#include "data/variable.h"

namespace zumbly {
template class Variable<bool>;
template class Variable<int32_t>;
template class Variable<int64_t>;
template class Variable<float>;
template class Variable<std::string>;
}  // namespace zumbly
