// The page's own words, in the reader's language: the first of the browser's preferred languages
// (navigator.languages) that the table below knows, else English. Titles and addresses of
// bookmarks are not the page's words: they show as written.
//
// Each language gives every key. A text is either a string or, for a count, one string per plural
// category of the language (Intl.PluralRules: "one", "few", "many", "other"; Japanese, Chinese
// and Korean have only "other"). {n}, {shown}, {total}, {links}, {folders} and {query} stand for
// what the page puts in; numbers are written by Intl.NumberFormat in the language chosen.
// Needs no document.
//
// The keys:
//   heading          the page's title, its heading, and the tree's name for assistive technology
//   filterHint       the filter box's placeholder
//   filterHintShort  its placeholder on a narrow screen (or zoomed in), where the long one is cut
//   filterLabel      the filter box's name for assistive technology
//   expandAll, collapseAll   the two buttons
//   links, folders   the tree's size, joined by summary
//   matches, nothingMatches  the filter's count
//   shownOf          a folder's count while filtering: the links it shows of those it holds
//   emptyFolder      the line in an open folder that holds nothing
//   filteredBy       the line before the count on a printout made while filtering
//   noBookmarks      the status of a page whose export held no links
export const TEXTS = {
  en: {
    heading: "Bookmarks",
    filterHint: "Filter by title or address",
    filterHintShort: "Filter",
    filterLabel: "Filter bookmarks",
    expandAll: "Expand all",
    collapseAll: "Collapse all",
    links: { one: "{n} link", other: "{n} links" },
    folders: { one: "{n} folder", other: "{n} folders" },
    summary: "{links}, {folders}",
    matches: { one: "{n} match", other: "{n} matches" },
    nothingMatches: "Nothing matches.",
    shownOf: "{shown} of {total}",
    emptyFolder: "Empty folder",
    filteredBy: "Filtered by \u201C{query}\u201D: ",
    noBookmarks: "The file held no bookmarks.",
  },
  de: {
    heading: "Lesezeichen",
    filterHint: "Nach Titel oder Adresse filtern",
    filterHintShort: "Filtern",
    filterLabel: "Lesezeichen filtern",
    expandAll: "Alle aufklappen",
    collapseAll: "Alle zuklappen",
    links: { one: "{n} Link", other: "{n} Links" },
    folders: { one: "{n} Ordner", other: "{n} Ordner" },
    summary: "{links}, {folders}",
    matches: { one: "{n} Treffer", other: "{n} Treffer" },
    nothingMatches: "Keine Treffer.",
    shownOf: "{shown} von {total}",
    emptyFolder: "Leerer Ordner",
    filteredBy: "Gefiltert nach \u201E{query}\u201C: ",
    noBookmarks: "Die Datei enthielt keine Lesezeichen.",
  },
  es: {
    heading: "Marcadores",
    filterHint: "Filtrar por título o dirección",
    filterHintShort: "Filtrar",
    filterLabel: "Filtrar marcadores",
    expandAll: "Expandir todo",
    collapseAll: "Contraer todo",
    links: { one: "{n} enlace", many: "{n} de enlaces", other: "{n} enlaces" },
    folders: { one: "{n} carpeta", many: "{n} de carpetas", other: "{n} carpetas" },
    summary: "{links}, {folders}",
    matches: { one: "{n} resultado", many: "{n} de resultados", other: "{n} resultados" },
    nothingMatches: "Sin resultados.",
    shownOf: "{shown} de {total}",
    emptyFolder: "Carpeta vacía",
    filteredBy: "Filtrado por «{query}»: ",
    noBookmarks: "El archivo no contenía marcadores.",
  },
  fr: {
    heading: "Favoris",
    filterHint: "Filtrer par titre ou adresse",
    filterHintShort: "Filtrer",
    filterLabel: "Filtrer les favoris",
    expandAll: "Tout développer",
    collapseAll: "Tout réduire",
    links: { one: "{n} lien", many: "{n} de liens", other: "{n} liens" },
    folders: { one: "{n} dossier", many: "{n} de dossiers", other: "{n} dossiers" },
    summary: "{links}, {folders}",
    matches: { one: "{n} résultat", many: "{n} de résultats", other: "{n} résultats" },
    nothingMatches: "Aucun résultat.",
    shownOf: "{shown} sur {total}",
    emptyFolder: "Dossier vide",
    // (No-break spaces inside the guillemets and before the colon.)
    filteredBy: "Filtré par «\u00A0{query}\u00A0»\u00A0: ",
    noBookmarks: "Le fichier ne contenait aucun favori.",
  },
  it: {
    heading: "Preferiti",
    filterHint: "Filtra per titolo o indirizzo",
    filterHintShort: "Filtra",
    filterLabel: "Filtra i preferiti",
    expandAll: "Espandi tutto",
    collapseAll: "Comprimi tutto",
    links: { one: "{n} link", many: "{n} di link", other: "{n} link" },
    folders: { one: "{n} cartella", many: "{n} di cartelle", other: "{n} cartelle" },
    summary: "{links}, {folders}",
    matches: { one: "{n} risultato", many: "{n} di risultati", other: "{n} risultati" },
    nothingMatches: "Nessun risultato.",
    shownOf: "{shown} di {total}",
    emptyFolder: "Cartella vuota",
    filteredBy: "Filtrato per «{query}»: ",
    noBookmarks: "Il file non conteneva preferiti.",
  },
  ja: {
    heading: "ブックマーク",
    filterHint: "タイトルやURLで絞り込み",
    filterHintShort: "絞り込み",
    filterLabel: "ブックマークを絞り込み",
    expandAll: "すべて開く",
    collapseAll: "すべて閉じる",
    links: { other: "リンク{n}件" },
    folders: { other: "フォルダー{n}個" },
    summary: "{links}、{folders}",
    matches: { other: "{n}件一致" },
    nothingMatches: "一致する項目はありません。",
    shownOf: "{total}件中{shown}件",
    emptyFolder: "空のフォルダー",
    filteredBy: "「{query}」で絞り込み：",
    noBookmarks: "ファイルにブックマークはありませんでした。",
  },
  ko: {
    heading: "북마크",
    filterHint: "제목 또는 주소로 필터링",
    filterHintShort: "필터",
    filterLabel: "북마크 필터링",
    expandAll: "모두 펼치기",
    collapseAll: "모두 접기",
    links: { other: "링크 {n}개" },
    folders: { other: "폴더 {n}개" },
    summary: "{links}, {folders}",
    matches: { other: "일치 항목 {n}개" },
    nothingMatches: "일치하는 항목이 없습니다.",
    shownOf: "{total}개 중 {shown}개",
    emptyFolder: "빈 폴더",
    filteredBy: "\u201C{query}\u201D 필터링 결과: ",
    noBookmarks: "파일에 북마크가 없었습니다.",
  },
  nl: {
    heading: "Bladwijzers",
    filterHint: "Filteren op titel of adres",
    filterHintShort: "Filteren",
    filterLabel: "Bladwijzers filteren",
    expandAll: "Alles uitklappen",
    collapseAll: "Alles inklappen",
    links: { one: "{n} link", other: "{n} links" },
    folders: { one: "{n} map", other: "{n} mappen" },
    summary: "{links}, {folders}",
    matches: { one: "{n} resultaat", other: "{n} resultaten" },
    nothingMatches: "Geen resultaten.",
    shownOf: "{shown} van {total}",
    emptyFolder: "Lege map",
    filteredBy: "Gefilterd op \u2018{query}\u2019: ",
    noBookmarks: "Het bestand bevatte geen bladwijzers.",
  },
  pl: {
    heading: "Zakładki",
    filterHint: "Filtruj po tytule lub adresie",
    filterHintShort: "Filtruj",
    filterLabel: "Filtruj zakładki",
    expandAll: "Rozwiń wszystko",
    collapseAll: "Zwiń wszystko",
    links: { one: "{n} link", few: "{n} linki", many: "{n} linków", other: "{n} linku" },
    folders: { one: "{n} folder", few: "{n} foldery", many: "{n} folderów", other: "{n} folderu" },
    summary: "{links}, {folders}",
    matches: { one: "{n} wynik", few: "{n} wyniki", many: "{n} wyników", other: "{n} wyniku" },
    nothingMatches: "Brak wyników.",
    shownOf: "{shown} z {total}",
    emptyFolder: "Pusty folder",
    filteredBy: "Filtrowane według \u201E{query}\u201D: ",
    noBookmarks: "Plik nie zawierał zakładek.",
  },
  pt: {
    heading: "Favoritos",
    filterHint: "Filtrar por título ou endereço",
    filterHintShort: "Filtrar",
    filterLabel: "Filtrar favoritos",
    expandAll: "Expandir tudo",
    collapseAll: "Recolher tudo",
    links: { one: "{n} link", many: "{n} de links", other: "{n} links" },
    folders: { one: "{n} pasta", many: "{n} de pastas", other: "{n} pastas" },
    summary: "{links}, {folders}",
    matches: { one: "{n} resultado", many: "{n} de resultados", other: "{n} resultados" },
    nothingMatches: "Nenhum resultado.",
    shownOf: "{shown} de {total}",
    emptyFolder: "Pasta vazia",
    filteredBy: "Filtrado por \u201C{query}\u201D: ",
    noBookmarks: "O arquivo não continha favoritos.",
  },
  ru: {
    heading: "Закладки",
    filterHint: "Фильтр по названию или адресу",
    filterHintShort: "Фильтр",
    filterLabel: "Фильтр закладок",
    expandAll: "Развернуть все",
    collapseAll: "Свернуть все",
    links: { one: "{n} ссылка", few: "{n} ссылки", many: "{n} ссылок", other: "{n} ссылки" },
    folders: { one: "{n} папка", few: "{n} папки", many: "{n} папок", other: "{n} папки" },
    summary: "{links}, {folders}",
    matches: { one: "{n} совпадение", few: "{n} совпадения", many: "{n} совпадений", other: "{n} совпадения" },
    nothingMatches: "Совпадений нет.",
    shownOf: "{shown} из {total}",
    emptyFolder: "Пустая папка",
    filteredBy: "Отфильтровано по «{query}»: ",
    noBookmarks: "В файле не было закладок.",
  },
  tr: {
    heading: "Yer işaretleri",
    filterHint: "Başlık veya adrese göre filtrele",
    filterHintShort: "Filtrele",
    filterLabel: "Yer işaretlerini filtrele",
    expandAll: "Tümünü genişlet",
    collapseAll: "Tümünü daralt",
    // (A noun after a number stays singular.)
    links: { one: "{n} bağlantı", other: "{n} bağlantı" },
    folders: { one: "{n} klasör", other: "{n} klasör" },
    summary: "{links}, {folders}",
    matches: { one: "{n} sonuç", other: "{n} sonuç" },
    nothingMatches: "Sonuç yok.",
    // (Written with a slash: a suffix after a number follows how the number is read.)
    shownOf: "{shown}/{total}",
    emptyFolder: "Boş klasör",
    filteredBy: "\u201C{query}\u201D ile filtrelendi: ",
    noBookmarks: "Dosyada yer işareti yoktu.",
  },
  uk: {
    heading: "Закладки",
    filterHint: "Фільтр за назвою або адресою",
    filterHintShort: "Фільтр",
    filterLabel: "Фільтр закладок",
    expandAll: "Розгорнути все",
    collapseAll: "Згорнути все",
    links: { one: "{n} посилання", few: "{n} посилання", many: "{n} посилань", other: "{n} посилання" },
    folders: { one: "{n} папка", few: "{n} папки", many: "{n} папок", other: "{n} папки" },
    summary: "{links}, {folders}",
    matches: { one: "{n} збіг", few: "{n} збіги", many: "{n} збігів", other: "{n} збігу" },
    nothingMatches: "Збігів немає.",
    shownOf: "{shown} з {total}",
    emptyFolder: "Порожня папка",
    filteredBy: "Відфільтровано за «{query}»: ",
    noBookmarks: "У файлі не було закладок.",
  },
  "zh-Hans": {
    heading: "书签",
    filterHint: "按标题或网址筛选",
    filterHintShort: "筛选",
    filterLabel: "筛选书签",
    expandAll: "全部展开",
    collapseAll: "全部折叠",
    links: { other: "{n} 个链接" },
    folders: { other: "{n} 个文件夹" },
    summary: "{links}，{folders}",
    matches: { other: "{n} 个匹配项" },
    nothingMatches: "没有匹配项。",
    shownOf: "{shown}/{total}",
    emptyFolder: "空文件夹",
    filteredBy: "按\u201C{query}\u201D筛选：",
    noBookmarks: "文件中没有书签。",
  },
  "zh-Hant": {
    heading: "書籤",
    filterHint: "依標題或網址篩選",
    filterHintShort: "篩選",
    filterLabel: "篩選書籤",
    expandAll: "全部展開",
    collapseAll: "全部收合",
    links: { other: "{n} 個連結" },
    folders: { other: "{n} 個資料夾" },
    summary: "{links}，{folders}",
    matches: { other: "{n} 個相符項目" },
    nothingMatches: "沒有相符的項目。",
    shownOf: "{shown}/{total}",
    emptyFolder: "空資料夾",
    filteredBy: "依「{query}」篩選：",
    noBookmarks: "檔案中沒有書籤。",
  },
};

const known = (lang) => Object.prototype.hasOwnProperty.call(TEXTS, lang);

// Chinese by its script: Traditional where the tag names it, or names a region that writes it.
const TRADITIONAL = /^zh-(?:hant|tw|hk|mo)(?:-|$)/;

// The table's language for the first tag of `preferred` (BCP 47 tags, as navigator.languages has
// them) that it knows, by the tag's first subtag ("de-AT": de), Chinese by its script or region;
// English when it knows none.
export function chooseLanguage(preferred) {
  for (const tag of preferred || []) {
    if (typeof tag != "string") continue;
    const lower = tag.toLowerCase().replace(/_/g, "-");
    const primary = lower.split("-")[0];
    if (primary == "zh") return TRADITIONAL.test(lower) ? "zh-Hant" : "zh-Hans";
    if (known(primary)) return primary;
  }
  return "en";
}

// The words of one language, with numbers and plurals as it writes them.
export class Words {
  constructor(lang) {
    this.lang = known(lang) ? lang : "en";
    this.texts = TEXTS[this.lang];
    this.numbers = new Intl.NumberFormat(this.lang);
    this.plurals = new Intl.PluralRules(this.lang);
  }

  number(n) {
    return this.numbers.format(n);
  }

  // The text of `key` with `values` put in (a number written in the language's way); for a
  // count, the form that values.n takes.
  say(key, values = {}) {
    let text = this.texts[key];
    if (typeof text != "string") text = text[this.plurals.select(values.n)] || text.other;
    return text.replace(/\{(\w+)\}/g, (_, name) => {
      const value = values[name];
      return typeof value == "number" ? this.number(value) : value;
    });
  }

  // The tree's size: "20,000 links, 143 folders", or "5 links" without folders.
  summary(links, folders) {
    if (links == 0) return this.say("noBookmarks");
    const linkText = this.say("links", { n: links });
    return folders ? this.say("summary", { links: linkText, folders: this.say("folders", { n: folders }) }) : linkText;
  }

  // The filter's count.
  matches(found) {
    return found == 0 ? this.say("nothingMatches") : this.say("matches", { n: found });
  }
}
