import type { ResourceTree } from "../../translate";

// The Turkish texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const trNotices: ResourceTree = {
  shellDialog: {
    ok: "Tamam",
    yes: "Evet",
    no: "Hayır",
  },
  calendar: {
    filterApplies: "Kitaplık filtresi uygulanıyor: {{filter}}",
    showWholeLibrary: "Tüm kitaplığı göster",
    undatedLeftOut_one: "{{count}} öğenin meta verilerinde çekim tarihi yok ve takvimde yer almıyor.",
    undatedLeftOut_other: "{{count}} öğenin meta verilerinde çekim tarihi yok ve takvimde yer almıyor.",
    undatedByFileDate_one: "Meta verilerinde çekim tarihi olmayan {{count}} öğe dosya tarihine göre yerleştirildi.",
    undatedByFileDate_other: "Meta verilerinde çekim tarihi olmayan {{count}} öğe dosya tarihine göre yerleştirildi.",
  },
  activityFeed: {
    titleExportUndone: "Dışa aktarma geri alındı",
    titleMoveUndone: "Taşıma geri alındı",
    titleCleanupUndone: "Temizlik geri alındı",
    detailExportUndone_one: "{{count}} kopya yeniden kaldırıldı · orijinaller değişmedi",
    detailExportUndone_other: "{{count}} kopya yeniden kaldırıldı · orijinaller değişmedi",
    detailMoveUndone_one: "{{count}} dosya geri taşındı",
    detailMoveUndone_other: "{{count}} dosya geri taşındı",
    detailCleanupUndone_one: "{{count}} dosya arşivden geri kondu",
    detailCleanupUndone_other: "{{count}} dosya arşivden geri kondu",
  },
  activityScreen: {
    metricCopiedSubUndone: "Dışa aktarmalar geri alındı",
    metricArchivedSubUndone: "Arşivlemeler geri alındı",
  },
  home: {
    reviewDupesNoneBody: "Şu anda incelenecek kopya yok. Sorvi her taramadan sonra yeniden bakar.",
    openCleanup: "Temizliği aç",
    healthNothingYet: "Henüz denetlenecek bir şey yok",
  },
  placesExplorer: {
    pinnedPlace: "İşaretli yer",
  },
  memoriesScreen: {
    typePlace: "Yer",
    typeMoment: "An",
    typeTrip: "Gezi",
    typeEvent: "Etkinlik",
    typeMemory: "Anı",
    eventScore: "{{items}} · puan {{score}}",
  },
  settings: {
    themeLight: "Açık",
    quickLibraryFiles_one: "{{count}} dosya",
    quickLibraryFiles_other: "{{count}} dosya",
  },
  jobTime: {
    secondsLeft: "~{{s}} sn kaldı",
    minutesLeft: "~{{m}} dk kaldı",
    minutesSecondsLeft: "~{{m}} dk {{s}} sn kaldı",
    hoursLeft: "~{{h}} sa kaldı",
    hoursMinutesLeft: "~{{h}} sa {{m}} dk kaldı",
    waitUnknown: "Biraz bekleyin — birkaç fotoğraftan sonra süreyi tahmin edeceğiz.",
    waitQuick: "Hızlı olacak — ~3 dakikadan az. Esneyin ya da su için.",
    waitDrink: "Toplamda yaklaşık 3–10 dakika — bir içecek için ideal.",
    waitEpisode: "Muhtemelen 10–50 dakika — bir dizi bölümü kadar.",
    waitMovie: "~50 dakikadan birkaç saate kadar sürebilir — bir film süresi.",
    waitOvernight: "Bu saatler sürebilir — bir şekerleme ya da gece boyunca çalıştırmak mantıklı.",
  },
  scan: {
    checking: "Denetleniyor {{done}}/{{total}} · değişmeyen dosyalar atlanıyor",
  },
  time: {
    undatedGroup: "Tarihsiz",
  },
  scanSummary: {
    folderOutOfReach: "{{path}} konumuna ulaşılamadı (çıkarılmış bir sürücü ya da taşınmış veya silinmiş bir klasör); öğeleri korunuyor.",
  },
};
