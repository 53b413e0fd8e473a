#pragma once

// Makes the on-screen control components known by name, so scene files and
// templates can name them. Safe to call more than once.
void RegisterVehicleMobileTypes();
