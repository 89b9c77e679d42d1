#pragma once
// Script values as the host sees them (QVariant), and back.

#include "uScriptTypes.h"

#include <QVariant>

namespace kscript {

QVariant ToVariant(const TValue &v, const TType *type);
// False when the variant does not convert to the type.
bool FromVariant(const QVariant &in, const TType *type, TValue &out);

} // namespace kscript
