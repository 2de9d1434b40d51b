// The function tables a device's lower layers call upwards through. Each table's type belongs to
// the layer that calls through it (the rendering layer); the core fills the page transform's when
// it sets the device's transform switch, and every caller reads it from the device it was handed.
// Two devices in one process may therefore run with different tables. What the model profiles
// and job control read of the PDL module is no table: the module hands them plain values and data
// pointers (ProfileView at enable, a view and a sink for each run of sections, JobControl).
#pragma once

struct PageTransformServices;

struct DeviceBridges {
  const PageTransformServices* pageTransform;  // the rendering layer's view of the page transform
};
