// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// What the hosting guide's sketches of a host's declarations leave to the reader: the parts
// a getter hands out, and a resource manager for the forms that do not declare one.
#pragma once

#include <string>

struct Reserved;
struct PartA;

class IAbstractResourceManager
{
public:
    virtual std::string GetName() = 0;
    virtual ~IAbstractResourceManager() = default;
};
