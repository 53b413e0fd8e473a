#pragma once

// Makes the component types of the vehicle camera rig known by name, so scene
// files and templates can name them. Safe to call more than once.
void RegisterVehicleCameraTypes();
