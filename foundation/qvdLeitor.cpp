/*
 * Reads typed values out of XML text by substring search alone. Loading puts the document in
 * Arquivo as UTF-8; rExtrai copies one group out of the level above into its own level and into
 * Grupo, and the field and attribute readers then search only Grupo. Groups therefore have to be
 * extracted from the outermost level inwards, and an extraction redirects the field reads that
 * follow it. GroupStore and GroupRestore save and bring back Grupo alone; the levels stay as the
 * last extractions left them.
 */
#include "qvdLeitor.hpp"

#include "VexaStreams.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlReader.hpp"

namespace vexa {

TLeitorLerValorCampoProc OnLeitorLerValorCampo = nullptr;

namespace {

constexpr size_t npos = std::string::npos;

// Only the file loading of the document reader is used here.
class TCarregador : public TVexaXmlReader {
public:
  bool LerXml() override { return true; }
};

// Text that is not UTF-8 was written in Windows-1252.
std::string TextoDoArquivo(std::string bytes) {
  return IsValidUtf8(bytes) ? bytes : AnsiToNativeString(bytes);
}

// Whole number of the characters from..from+count-1 (1-based); EConvertError otherwise.
int Numero(std::string_view s, int from, int count) { return StrToInt(Copy(s, from, count)); }

TDateTime Data(int y, int m, int d) { return EncodeDate(y, m, d); }

TDateTime DataHora(int y, int mo, int d, int h, int mi, int s) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

}  // namespace

// Only Arquivo changes here. Grupo, the levels above 0 and the stored groups keep their earlier
// text, so call rExtrai before reading fields of the new document.
bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
  TCarregador leitor;
  leitor.CarregarArquivo(CaminhoArquivo);
  Arquivo = TextoDoArquivo(std::move(leitor.Arquivo));
  return true;
}

bool TLeitor::CarregarArquivo(TStream& Stream) {
  Arquivo = TextoDoArquivo(Stream.ReadRest());
  return true;
}

std::string TLeitor::rExtrai(int32_t nivel, std::string_view TagInicio, std::string_view TagFim, int32_t item) {
  if (nivel < 1 || nivel > 10) throw EListError("List index out of bounds (" + std::to_string(nivel) + ")");
  // Level 0 is refreshed on each call because Arquivo is public and may have been replaced since
  // the last one.
  FNivel[0] = Arquivo;
  const std::string inicio = Trim(TagInicio);
  std::string fim = Trim(TagFim);
  if (fim.empty()) fim = inicio;
  const std::string fecha = "</" + fim + ">";
  const std::string fechaPrefixo = "</" + fim + ":";

  std::string texto = FNivel[static_cast<size_t>(nivel - 1)];
  Grupo.clear();

  // Byte offsets here: every searched text is ASCII, so they agree with character positions.
  // Positions p below are 1-based as in the text routines, 0 when the tag is absent.
  auto posicao = [&](const std::string& sub) -> size_t {
    size_t f = texto.find(sub);
    return f == npos ? 0 : f + 1;
  };
  auto depoisDe = [&](size_t k) { texto = k >= texto.size() ? std::string() : texto.substr(k); };
  // Each pass drops the text through one closing tag. The position is 1-based and the closing tag
  // is fim.size() + 3 long, so the sum is the 0-based offset just after it: a closing tag of "det"
  // at offset 10 gives 11 + 3 + 2 = 16.
  for (int32_t i = 1; i < item; ++i) depoisDe(posicao(fecha) + fim.size() + 2);

  size_t p = posicao(fecha);
  if (p == 0) p = posicao(fechaPrefixo);
  // The text is cut near the first closing tag before the opening one is searched, so a group that
  // opens later is not taken by mistake.
  texto = texto.substr(0, p + fim.size() + 3);

  // The character after the name is part of each search, so "det" does not match an opening tag
  // named "detPag".
  size_t a = texto.find("<" + inicio + ">");
  if (a == npos) a = texto.find("<" + inicio + " ");
  if (a == npos) a = texto.find("<" + inicio + ":");
  // Grupo is already empty at this point, so later field reads find nothing, but this level still
  // holds its previous group. Test the result before extracting a deeper level, which would
  // otherwise search that older group.
  if (a == npos) return {};

  texto = texto.substr(a);
  // Dropping the text before the opening tag moved the closing one, so its position is searched
  // again.
  size_t q = posicao(fecha);
  if (q == 0) q = posicao(fechaPrefixo);
  std::string resultado = TrimRight(texto.substr(0, q + fim.size() + 2));
  FNivel[static_cast<size_t>(nivel)] = resultado;
  Grupo = resultado;
  return resultado;
}

TVexaVariant TLeitor::rCampo(TVexaTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada) {
  const std::string tag = UpperCase(Trim(TAG));
  const std::string grupo = UpperCase(Grupo);  // ASCII folding keeps byte offsets
  const std::string abre = "<" + tag + ">";
  const std::string fecha = "</" + tag + ">";

  // This finds only an opening tag without attributes. One with attributes counts as absent here,
  // and its content is located backwards from the closing tag below.
  size_t inicio = grupo.find(abre);
  // Positions below are 1-based, 0 meaning "absent".
  const size_t posInicio = inicio == npos ? 0 : inicio + 1;
  size_t posParada;
  const std::string parada = UpperCase(Trim(TAGparada));
  if (!parada.empty()) {
    size_t f = grupo.find("<" + parada + ">");
    // A stop tag that is not in the group sets no bound: the comparison below then holds by
    // equality.
    posParada = f == npos ? posInicio : f + 1;
  } else {
    size_t f = grupo.find(fecha);
    posParada = f == npos ? 0 : f + 1;
  }

  std::string conteudo;
  if (posParada >= posInicio) {
    size_t comeco;
    if (inicio != npos) {
      comeco = inicio + abre.size();
    } else {
      // Takes the nearest '>' before the stop position as the end of the opening tag. With no
      // TAGparada, X with the attribute ID="1" and the content 5 has its '>' at offset 9 and its
      // closing tag at 11, so the content starts at 10.
      size_t gt = posParada > 1 ? grupo.rfind('>', posParada - 2) : npos;
      comeco = gt == npos ? 0 : gt + 1;
    }
    size_t f = grupo.find(fecha, comeco);
    if (f != npos) conteudo = Trim(std::string_view(Grupo).substr(comeco, f - comeco));
  }

  // The hook runs before any conversion and also for absent or empty fields, which reach it with
  // an empty text.
  if (OnLeitorLerValorCampo) {
    TVexaVariant valor;
    bool processado = false;
    OnLeitorLerValorCampo(Tipo, tag, conteudo, valor, processado);
    if (processado) return valor;
  }

  auto dataVazia = [&]() { return TVexaVariant::FromDateTime(0); };
  const std::string& c = conteudo;
  switch (Tipo) {
    case tcStr: return TVexaVariant(DecodeHTMLEntities(c));
    case tcEsp: return TVexaVariant(c);
    case tcInt: return TVexaVariant(StrToIntDef(OnlyNumber(c), 0));
    case tcInt64: return TVexaVariant(static_cast<long long>(StrToInt64Def(OnlyNumber(c), 0)));
    case tcDat:
      if (c.empty()) return dataVazia();
      // Dates are read by fixed positions and the separators are not checked: "2024-03-15" gives
      // characters 1-4, 6-7 and 9-10.
      return TVexaVariant::FromDateTime(Data(Numero(c, 1, 4), Numero(c, 6, 2), Numero(c, 9, 2)));
    case tcDatHor: {
      if (c.empty()) return dataVazia();
      int y, mo, d, h, mi, sPos;
      if (c.find('/') != npos) {
        d = Numero(c, 1, 2);
        mo = Numero(c, 4, 2);
        y = Numero(c, 7, 4);
        std::string onze = Copy(c, 11, 1);
        // With a separator at position 11 the hour starts at 12, as in "15/03/2024 10:20:30";
        // without one it starts at 11.
        int base = (onze == "T" || onze == " ") ? 12 : 11;
        h = Numero(c, base, 2);
        mi = Numero(c, base + 3, 2);
        sPos = base + 6;
      } else {
        y = Numero(c, 1, 4);
        mo = Numero(c, 6, 2);
        d = Numero(c, 9, 2);
        h = Numero(c, 12, 2);
        mi = Numero(c, 15, 2);
        sPos = 18;
      }
      // Missing seconds count as 0, unlike the other parts, which raise. Whatever follows the
      // seconds, such as the "-03:00" of a time zone, is ignored.
      int s = StrToIntDef(Copy(c, sPos, 2), 0);
      return TVexaVariant::FromDateTime(DataHora(y, mo, d, h, mi, s));
    }
    case tcHor:
      if (c.empty()) return dataVazia();
      return TVexaVariant::FromDateTime(EncodeTime(Numero(c, 1, 2), Numero(c, 4, 2), Numero(c, 7, 2), 0));
    case tcDatCFe:
      if (c.empty()) return dataVazia();
      return TVexaVariant::FromDateTime(Data(Numero(c, 1, 4), Numero(c, 5, 2), Numero(c, 7, 2)));
    case tcHorCFe:
      if (c.empty()) return dataVazia();
      return TVexaVariant::FromDateTime(EncodeTime(Numero(c, 1, 2), Numero(c, 3, 2), Numero(c, 5, 2), 0));
    case tcDatVcto:
      if (c.empty()) return dataVazia();
      return TVexaVariant::FromDateTime(Data(Numero(c, 7, 4), Numero(c, 4, 2), Numero(c, 1, 2)));
    case tcDatHorCFe:
      if (c.empty()) return dataVazia();
      return TVexaVariant::FromDateTime(DataHora(Numero(c, 1, 4), Numero(c, 5, 2), Numero(c, 7, 2), Numero(c, 9, 2),
                                                 Numero(c, 11, 2), Numero(c, 13, 2)));
    case tcDatBol:
      if (c.empty()) return dataVazia();
      return TVexaVariant::FromDateTime(Data(Numero(c, 5, 4), Numero(c, 3, 2), Numero(c, 1, 2)));
    default: {
      int casas = CasasDecimais(Tipo);
      if (casas == 0)  // not a decimal type
        throw Exception(VexaStr("Tag <" + tag + "> com conteúdo inválido. " + c));
      // With implied places the digits are scaled by the type: "1234" in a two-place type reads as
      // 12.34. Otherwise a text that is no number reads as 0.
      return TVexaVariant(FloatIsIntString ? StringDecimalToFloat(c, static_cast<int16_t>(casas))
                                           : StringToFloatDef(c, 0));
    }
  }
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada) {
  std::string r = rCampo(tcStr, "CNPJ", TAGparada).AsString();
  if (Trim(r).empty()) r = rCampo(tcStr, "CPF", TAGparada).AsString();
  return r;
}

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
  const std::string atributo = Trim(Atributo);
  if (atributo.empty()) return {};
  const std::string tag = Trim(Tag);

  size_t achado = npos;  // where the attribute name starts
  size_t tamanho = atributo.size();
  // The name may be passed with or without its '='. Without it, the form directly followed by '='
  // is preferred over one followed by a blank. Case matters here, unlike in rCampo.
  auto localizar = [&](size_t de) {
    if (EndsStr("=", atributo)) {
      achado = Grupo.find(atributo, de);
      return;
    }
    achado = Grupo.find(atributo + "=", de);
    if (achado == npos) achado = Grupo.find(atributo + " ", de);
  };
  localizar(0);
  if (!tag.empty()) {
    size_t t = Grupo.find(tag);
    // An attribute found before Tag belongs to something earlier, so the search restarts at Tag,
    // and finding nothing from there gives an empty result. When Tag itself is absent, the first
    // match in the whole group stands.
    if (t != npos && (achado == npos || t > achado)) localizar(t);
  }
  if (achado == npos) return {};

  // The value must be the quoted text right after the name and its '=': a name followed
  // by an unquoted value does not borrow the quotes of a later attribute.
  std::string resto = Trim(std::string_view(Grupo).substr(achado + tamanho));
  if (!EndsStr("=", atributo)) {
    if (resto.empty() || resto.front() != '=') return {};
    resto = TrimLeft(std::string_view(resto).substr(1));
  }
  if (resto.empty() || (resto.front() != '"' && resto.front() != '\'')) return {};
  const char aspa = resto.front();
  // The value ends at the same kind of quote that opened it, so the other kind may appear inside.
  size_t fim = resto.find(aspa, 1);
  if (fim == npos) return {};
  std::string valor = TrimLeft(std::string_view(resto).substr(1, fim - 1));
  if (valor.empty()) return {};
  return ReverterFiltroTextoXML(valor);
}

int TLeitor::PosLast(std::string_view SubStr, std::string_view S) const { return vexa::PosLast(SubStr, S); }

void TLeitor::GroupStore() { FGroup.push_back(Grupo); }

void TLeitor::GroupRestore(bool ARemoveLast) {
  if (FGroup.empty()) {
    Grupo = Arquivo;
    return;
  }
  // With ARemoveLast false the entry stays on the stack, so the same group can be restored again
  // after further extractions.
  Grupo = FGroup.back();
  if (ARemoveLast) FGroup.pop_back();
}

}  // namespace vexa
