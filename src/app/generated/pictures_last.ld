/* The pictures no page shows as the window starts, after the rest of the read-only data: among
   data that every start reads, the pages around each read would keep them resident. */
SECTIONS
{
  .rodata.pictures :
  {
    *qrc_pictures.cpp.o(.rodata)
  }
}
INSERT AFTER .rodata;
