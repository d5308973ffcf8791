/*
 * Supplies the empty default that makes overriding notifyStatus optional.
 */
#include "sdk/statusObject.h"

namespace VarnoSDK {

void statusObject::notifyStatus(const std::string&) {}

} // namespace VarnoSDK
