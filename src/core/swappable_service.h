#pragma once

// A process-wide service that tests (or a platform's own implementation) replace: the clock and
// timers, the displays, the global hot keys. `Service` derives from SwappableService<Service> and
// defines `static Service &builtIn()`, the service in use while none is installed.
//
//     class DisplayInfo : public SwappableService<DisplayInfo> { ...
//     private:
//         friend class SwappableService<DisplayInfo>;
//         static DisplayInfo &builtIn();
//     };
template <typename Service>
class SwappableService {
public:
    // The installed service, else the built-in one.
    static Service &instance()
    {
        Service *installed = slot();
        return installed ? *installed : Service::builtIn();
    }
    // Installs the process's service, which must outlive its installation (it is not owned);
    // nullptr restores the built-in one.
    static void setInstance(Service *service) { slot() = service; }

private:
    static Service *&slot()
    {
        static Service *installed = nullptr;
        return installed;
    }
};
