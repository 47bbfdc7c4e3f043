// The CL-file type of the selected environment record, from its CLTYPE name.
#pragma once

enum {
  CLFILE_CADDS = 1,
  CLFILE_CATIA = 2,
  CLFILE_IBM = 3,
  CLFILE_PTC = 4,
  CLFILE_GOELAN = 5,
  CLFILE_CTRLDATA = 6,
  CLFILE_GNC = 7,
  CLFILE_UG = 8,
  CLFILE_CDM300 = 9,
  CLFILE_NCLCAM = 10,
};

// Type of a CLTYPE name, compared exactly: "CADDS" 1 ... "NCLCAM" 10; the
// empty name and any other text give 3 (IBM).
int clfile_type_of(const char* name);
// Type of the selected environment record (3 while no record exists).
int clfile_type();
