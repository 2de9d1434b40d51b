// The DDI entry points not built yet: XL_UNBUILT(return type, name, parameters, failure value)
// and XL_UNBUILT_VOID(name, parameters).
// Included by ddi_unbuilt.h and ddi_unbuilt.cpp only. When an entry is built, its line goes and
// the DDI table points at the implementation (or its router).
XL_UNBUILT(BOOL, DrvQueryDeviceSupport, (SURFOBJ*, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID), FALSE)
XL_UNBUILT(HANDLE, DrvIcmCreateColorTransform, (DHPDEV, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD), nullptr)
XL_UNBUILT(BOOL, DrvIcmDeleteColorTransform, (DHPDEV, HANDLE), FALSE)
XL_UNBUILT(BOOL, DrvIcmCheckBitmapBits, (DHPDEV, HANDLE, SURFOBJ*, PBYTE), FALSE)
XL_UNBUILT(BOOL, DrvStartBanding, (SURFOBJ*, POINTL*), FALSE)
XL_UNBUILT(BOOL, DrvNextBand, (SURFOBJ*, POINTL*), FALSE)
