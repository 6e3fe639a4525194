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
};
