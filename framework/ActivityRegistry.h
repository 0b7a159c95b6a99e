#pragma once
// The one table from activity code (SelectedLevel) to activity class. The
// store scene, the level maps and the hint overlay all select classes
// through it. A class that is not built yet is simply not in the table;
// tests may add test activities for a code and take them out again.

#include <functional>
#include <memory>
#include <string>

class ActivityLayer;

struct ActivityEntry {
    int code = 0;
    std::string className;
    std::function<std::shared_ptr<ActivityLayer>()> create;
};

class ActivityRegistry {
  public:
    // The entry of the code, or null when no class is registered for it.
    static const ActivityEntry* find(int code);
    // Registers (or replaces) the entry of its code.
    static void add(ActivityEntry entry);
    static void remove(int code);
    // Back to the built-in table.
    static void reset();
};

// Customer slots 0 to 6 and manager slots 0 to 6 to activity codes.
int customerActivityCode(int slot);
int managerActivityCode(int slot);
