#pragma once

namespace Zel {

// Marks classes whose objects others may keep track of; holds nothing.
class Trackable {};

} // namespace Zel
