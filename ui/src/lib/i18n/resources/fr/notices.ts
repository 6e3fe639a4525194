import type { ResourceTree } from "../../translate";

// The French texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const frNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Oui",
    no: "Non",
  },
  calendar: {
    filterApplies: "Filtre de la photothèque appliqué : {{filter}}",
    showWholeLibrary: "Afficher toute la photothèque",
    undatedLeftOut_one: "{{count}} élément n’a pas de date de prise de vue dans ses métadonnées et n’apparaît pas dans le calendrier.",
    undatedLeftOut_other: "{{count}} éléments n’ont pas de date de prise de vue dans leurs métadonnées et n’apparaissent pas dans le calendrier.",
    undatedByFileDate_one: "{{count}} élément sans date de prise de vue dans ses métadonnées est placé selon la date du fichier.",
    undatedByFileDate_other: "{{count}} éléments sans date de prise de vue dans leurs métadonnées sont placés selon la date du fichier.",
  },
  activityFeed: {
    titleExportUndone: "Export annulé",
    titleMoveUndone: "Déplacement annulé",
    titleCleanupUndone: "Nettoyage annulé",
    detailExportUndone_one: "{{count}} copie supprimée · originaux inchangés",
    detailExportUndone_other: "{{count}} copies supprimées · originaux inchangés",
    detailMoveUndone_one: "{{count}} fichier remis à sa place",
    detailMoveUndone_other: "{{count}} fichiers remis à leur place",
    detailCleanupUndone_one: "{{count}} fichier sorti de l’archive",
    detailCleanupUndone_other: "{{count}} fichiers sortis de l’archive",
  },
  activityScreen: {
    metricCopiedSubUndone: "Exports annulés",
    metricArchivedSubUndone: "Archivages annulés",
  },
  home: {
    reviewDupesNoneBody: "Aucun doublon à examiner pour l’instant. Sorvi vérifie à nouveau après chaque analyse.",
    openCleanup: "Ouvrir le nettoyage",
    healthNothingYet: "Rien à vérifier pour l’instant",
  },
  placesExplorer: {
    pinnedPlace: "Lieu épinglé",
  },
  memoriesScreen: {
    typePlace: "Lieu",
    typeMoment: "Moment souvenir",
    typeTrip: "Voyage",
    typeEvent: "Événement",
    typeMemory: "Souvenir",
    eventScore: "{{items}} · note {{score}}",
  },
  settings: {
    themeLight: "Clair",
    quickLibraryFiles_one: "{{count}} fichier",
    quickLibraryFiles_other: "{{count}} fichiers",
  },
  jobTime: {
    secondsLeft: "encore ~{{s}} s",
    minutesLeft: "encore ~{{m}} min",
    minutesSecondsLeft: "encore ~{{m}} min {{s}} s",
    hoursLeft: "encore ~{{h}} h",
    hoursMinutesLeft: "encore ~{{h}} h {{m}} min",
    waitUnknown: "Un instant — nous estimerons l’attente après quelques photos.",
    waitQuick: "Ce sera rapide — moins de ~3 minutes. Étirez-vous ou prenez un verre d’eau.",
    waitDrink: "Environ 3 à 10 minutes au total — le temps d’une boisson.",
    waitEpisode: "Sans doute 10 à 50 minutes — le temps d’un épisode.",
    waitMovie: "Peut-être ~50 minutes à deux heures — le temps d’un film.",
    waitOvernight: "Cela peut prendre des heures — une sieste ou une nuit, c’est raisonnable.",
  },
  scan: {
    checking: "Vérification {{done}}/{{total}} · les fichiers inchangés sont ignorés",
  },
  time: {
    undatedGroup: "Sans date",
  },
  scanSummary: {
    folderOutOfReach: "{{path}} est inaccessible (un disque débranché, ou un dossier déplacé ou supprimé) ; ses éléments sont conservés.",
  },
};
