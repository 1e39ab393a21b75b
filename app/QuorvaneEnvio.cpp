// The send of a note and its record (QuorvaneEnvio.hpp).
#include "QuorvaneEnvio.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "QuorvaneSql.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIndiceNotas.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaXmlDocument.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"
#include "uNotaServico.hpp"
#include "uPrincipal.hpp"

namespace quorvane {

using namespace vexa;
using namespace vexa::platform;

namespace {

// The order is that of the key's parameters in the statements. A professional below 1 becomes 0,
// so that reading, writing and deleting meet on the same row for a note without a professional.
TVexaDbParams ChaveDoRegistro(const TNotaDoEnvio& ANota) {
  return {TVexaDbValue::Integer(ANota.Filial), TVexaDbValue::Integer(ANota.Nota),
          TVexaDbValue::Integer(ANota.Profissional >= 1 ? ANota.Profissional : 0)};
}

// A missing table may show as no row or as a NULL in the first column, and both count as absent.
bool TabelaExiste(TVexaDbConnection& ADb) {
  const TVexaDbResult r = ADb.Query(ComandoSqlEnvio(TComandoEnvio::TabelaExiste, ADb.Dialect()), {});
  return !r.Empty() && !r.Rows[0][0].IsNull();
}

// The statements of the guide's section 3.4 that complete a table of the first form.
std::string ComandosDoGuia(const std::vector<std::string>& AColunas, TVexaDbDialect ADialeto) {
  // Built with the same function CompletarTabela executes, so the message shows the very
  // statements the database refused.
  std::string r;
  for (const std::string& c : AColunas) r += (r.empty() ? "" : "; ") + ComandoSqlAcrescentarColunaEnvio(c, ADialeto);
  return r;
}

// Adds to the record's table the columns it lacks (a table of the first form).
void CompletarTabela(TVexaDbConnection& ADb, const TNotaDoEnvio& ANota) {
  // Only the column names of the result are looked at, not its rows. Each call looks again, so a
  // run that stopped halfway is taken up with just the columns still lacking.
  const TVexaDbResult colunas = ADb.Query(ComandoSqlEnvio(TComandoEnvio::Colunas, ADb.Dialect()), {});
  std::vector<std::string> faltam;
  for (const std::string& c : ColunasNovasEnvio())
    if (colunas.ColumnIndex(c) < 0) faltam.push_back(c);
  if (faltam.empty()) return;
  std::string lista;
  for (size_t i = 0; i < faltam.size(); ++i)
    lista += (i == 0 ? "" : i + 1 == faltam.size() ? " e " : ", ") + faltam[i];
  try {
    for (const std::string& c : faltam) ADb.Execute(ComandoSqlAcrescentarColunaEnvio(c, ADb.Dialect()), {});
  } catch (const std::exception& e) {
    throw EVexaException("A tabela " + std::string(kTabelaEnvio) + " do banco de dados é de uma versão anterior " +
                         "do emissor, sem " + (faltam.size() == 1 ? "a coluna " : "as colunas ") + lista +
                         " (o que cada envio informou), e o banco não deixou acrescentá-las (" + UmaLinha(e.what()) +
                         "): sem elas nada é enviado, e a nota " + IntToStr(ANota.Nota) + " continua como estava. " +
                         "Acrescente-as com o comando da seção 3.4 do guia de instalação (" +
                         ComandosDoGuia(faltam, ADb.Dialect()) + "), com um usuário do banco que possa alterar a " +
                         "tabela, e execute de novo.");
  }
}

std::string Texto(const TVexaDbResult& r, const char* AColuna) { return Trim(r.Field(0, AColuna).AsString()); }

// A number of the document's kind in the form it is compared in (as a number).
std::string ChaveNumero(const std::string& ANumero) { return TIndiceNotas::Chave(ANumero); }

std::string Documento(const std::string& ADigitos) { return ADigitos.empty() ? "nenhum" : ADigitos; }

// An NFS-e number as a number, whatever the text it is kept in: blanks around it, a '+',
// leading zeros, a decimal point with zeros after it ('0501', ' 501 ', '501.00' are 501).
// '' for a text that is no whole number.
std::string NumeroDaNFSe(const std::string& ATexto) {
  std::string t = Trim(ATexto);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  const size_t ponto = t.find_first_of(".,");
  if (ponto != std::string::npos) {
    // Zeros after the separator are dropped, so "501,00" gives 501, while "501.25" is no whole
    // number and gives ''.
    if (t.find_first_not_of('0', ponto + 1) != std::string::npos) return {};
    t.erase(ponto);
  }
  if (t.empty() || OnlyNumber(t) != t) return {};
  const size_t p = t.find_first_not_of('0');
  // A text of zeros alone gives "0" and not '', and OutraNotaComNFSe takes both as no number to
  // search for.
  return p == std::string::npos ? "0" : t.substr(p);
}

// The SHA-256 of ATexto, in lower-case hexadecimal.
std::string Sha256(const std::string& ATexto) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // A failed digest gives '', which leaves the DPS without a signature, and AssinouADps then
  // refuses to match it.
  if (EVP_Digest(ATexto.data(), ATexto.size(), d, &n, EVP_sha256(), nullptr) != 1) return {};
  static const char* const kHexa = "0123456789abcdef";
  std::string r;
  for (unsigned int i = 0; i < n; ++i) {
    r += kHexa[d[i] >> 4];
    r += kHexa[d[i] & 15];
  }
  return r;
}

// A null node gives null, so calls can be nested down a path and a missing level anywhere ends as
// null, with no check at each step.
const TVexaXmlNode* Filho(const TVexaXmlNode* ANo, const char* ANome) { return ANo ? ANo->Childrens().FindAnyNs(ANome) : nullptr; }

// An absent element and an empty one both give '', so callers cannot tell them apart by this text.
std::string TextoDe(const TVexaXmlNode* ANo, const char* ANome) {
  const TVexaXmlNode* n = Filho(ANo, ANome);
  return n ? Trim(n->Content()) : std::string();
}

// The day a date falls on (its whole part).
TDateTime Dia(TDateTime AData) { return std::floor(AData); }

std::string DiaBr(TDateTime AData) { return FormatDateTimeBr(AData, "dd/mm/yyyy"); }

// "o tomador (CPF/CNPJ) 1", "o tomador sem CPF/CNPJ".
std::string OTomador(const std::string& ADocumento) {
  return ADocumento.empty() ? "o tomador sem CPF/CNPJ" : "o tomador (CPF/CNPJ) " + ADocumento;
}

}  // namespace

// Does not throw on a text that is empty or no XML: what could not be found stays empty in the
// result, and the callers test for that.
TDpsAssinada TDpsAssinada::Da(const std::string& AXml) {
  TDpsAssinada r;
  if (Trim(AXml).empty()) return r;
  TVexaXmlDocument doc;
  try {
    doc.LoadFromXml(AXml);
  } catch (const std::exception&) {
    return r;
  }
  const TVexaXmlNode* raiz = doc.Root();
  if (!raiz) return r;
  // An NFS-e carries its DPS in infNFSe; a DPS is its own root.
  const TVexaXmlNode* dps = raiz->LocalName() == "DPS" ? raiz : Filho(Filho(raiz, "infNFSe"), "DPS");
  const TVexaXmlNode* inf = Filho(dps, "infDPS");
  if (!inf) return r;
  if (const TVexaXmlAttribute* id = inf->Attributes().Items("Id")) r.Id = Trim(id->Content());
  r.DataEmissao = TextoDe(inf, "dhEmi");
  // The Signature is looked for under the DPS itself, beside infDPS, so the one an NFS-e carries
  // for its own content is not taken by mistake.
  std::string valor = TextoDe(Filho(dps, "Signature"), "SignatureValue");
  // Blanks and line breaks are no part of a base64 value. Without this, the same signature wrapped
  // in lines of another length would give another hash and look like another DPS.
  valor.erase(std::remove_if(valor.begin(), valor.end(), [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }),
              valor.end());
  if (!valor.empty()) r.Assinatura = Sha256(valor);
  return r;
}

// What the document does not state stays unset, and the comparisons skip it. A national NFS-e is
// read from its XML and any other from the invoice's fields; each early return keeps what was
// found up to there.
TNFSeLida TNFSeLida::DaNota(const TNotaFiscal& ANota, bool ANacional, bool AServicosIlegiveis,
                            TDateTime ADataDaMontagem) {
  TNFSeLida r;
  r.Nacional = ANacional;
  const TNFSe& n = ANota.NFSe();
  r.Numero = Trim(n.Numero);
  r.Codigo = Trim(n.CodigoVerificacao);
  if (ANacional) {
    // The NFS-e as the service states it: its DPS says the rest (the reader keeps in the
    // invoice what the document does not state).
    r.Chave = r.Codigo;
    const std::string xml = ANota.GetXmlNfse();
    TVexaXmlDocument doc;
    try {
      doc.LoadFromXml(xml);
    } catch (const std::exception&) {
      return r;
    }
    const TVexaXmlNode* infNFSe = Filho(doc.Root(), "infNFSe");
    if (!infNFSe) return r;
    // The Id is the access key after the letters "NFS", so "NFS123" gives the key 123. With any
    // other Id the key stays the verification code set above.
    if (const TVexaXmlAttribute* id = infNFSe->Attributes().Items("Id"))
      if (const std::string c = Trim(id->Content()); c.rfind("NFS", 0) == 0) r.Chave = c.substr(3);
    if (const std::string numero = TextoDe(infNFSe, "nNFSe"); !numero.empty()) r.Numero = numero;
    r.Dps = TDpsAssinada::Da(xml);
    const TVexaXmlNode* inf = Filho(Filho(infNFSe, "DPS"), "infDPS");
    if (!inf) return r;
    r.NumeroRps = TextoDe(inf, "nDPS");
    r.SerieRps = TextoDe(inf, "serie");
    // A DPS without a taker, or with one of no Brazilian document, states a taker without one.
    const TVexaXmlNode* toma = Filho(inf, "toma");
    r.Tomador = OnlyNumber(TextoDe(toma, "CNPJ") + TextoDe(toma, "CPF"));
    // A foreign number is kept as written, since reducing it to digits could make two different
    // ones equal.
    if (r.Tomador->empty() && toma) r.Tomador = TextoDe(toma, "NIF");
    const std::string valor = TextoDe(Filho(Filho(inf, "valores"), "vServPrest"), "vServ");
    // With AServicosIlegiveis the amount stays unset, so Diferencas does not report an amount that
    // was not really read.
    if (!valor.empty() && !AServicosIlegiveis) {
      double v = 0;
      try {
        if (TentarStringToFloat(valor, v)) r.ValorServicos = ValorEscrito(v);
      } catch (const std::exception&) {
        // An amount no request writes is not stated.
      }
    }
    return r;
  }
  // Copying the other fields here would have Diferencas compare the note with its own data and
  // find agreement that proves nothing.
  if (ANota.NFSeMontadaDoRps) return r;  // only its number, code and date are the answer's
  r.NumeroRps = Trim(n.IdentificacaoRps.Numero);
  r.SerieRps = Trim(n.IdentificacaoRps.Serie);
  const TIdentificacao& t = n.Tomador.IdentificacaoTomador;
  // The taker ends in one of three states: a document, an empty text for a taker known to have
  // none, or unset when nothing is said of a taker. Diferencas compares the first two and skips
  // the third.
  const std::string documento = OnlyNumber(t.CpfCnpj);
  if (!documento.empty() || !Trim(t.Nif).empty())
    r.Tomador = documento.empty() ? Trim(t.Nif) : documento;
  else if (!Trim(n.Tomador.RazaoSocial).empty())
    r.Tomador = std::string();  // a taker stated by name, without a document
  const double valor = n.Servico.Valores.ValorServicos;
  // A zero amount is taken as not stated, so it never counts as a difference from the amount sent.
  if (valor > 0 && !AServicosIlegiveis) {
    try {
      r.ValorServicos = ValorEscrito(valor);
    } catch (const std::exception&) {
    }
  }
  // A date equal to ADataDaMontagem is left out, as it tells nothing of the RPS. The tolerance of
  // 1e-9 day is under a tenth of a millisecond and only absorbs floating-point noise.
  if (n.DataEmissaoRps > 0 && std::fabs(n.DataEmissaoRps - ADataDaMontagem) > 1e-9) r.DataRps = Dia(n.DataEmissaoRps);
  return r;
}

// The result is empty when neither the taker nor the amount is known. A taker without a document
// is still told, since the test is whether the value is set and not whether it has text.
std::string TNFSeLida::OQueDiz() const {
  std::vector<std::string> d;
  if (Tomador) d.push_back(OTomador(*Tomador));
  if (ValorServicos) d.push_back("o valor dos serviços " + TRegistroEnvio::Valor(*ValorServicos));
  return d.empty() ? std::string() : d.size() == 1 ? d[0] : d[0] + " e " + d[1];
}

std::string TNFSeLida::Nome() const {
  if (!Chave.empty()) return "NFS-e " + Numero + " (chave de acesso " + Chave + ")";
  return "NFS-e " + Numero + (Codigo.empty() ? std::string() : " (código de verificação " + Codigo + ")");
}

std::string TNotaDoEnvio::Nome() const {
  return IntToStr(Nota) + (Profissional >= 1 ? " do profissional " + IntToStr(Profissional) : std::string());
}

// Takes down what the note is about to state, for comparing later with an NFS-e or with the note
// as it then is. The taker is set even when empty, which means sent without a document; unset is
// kept for a record that does not know.
TRegistroEnvio TRegistroEnvio::DaNota(const TNFSe& ANFSe, const std::string& AIdDps) {
  TRegistroEnvio r;
  r.NumeroRps = Trim(ANFSe.IdentificacaoRps.Numero);
  r.SerieRps = Trim(ANFSe.IdentificacaoRps.Serie);
  r.IdDps = Trim(AIdDps);
  r.Tomador = OnlyNumber(ANFSe.Tomador.IdentificacaoTomador.CpfCnpj);
  // The day the RPS goes out dated (its writers date it so where the builder does not).
  const TDateTime data = ANFSe.DataEmissaoRps > 0 ? ANFSe.DataEmissaoRps : ANFSe.DataEmissao;
  // Only a send without a DPS takes its day from here; AnotarDps gives the date of a DPS. The form
  // yyyy-mm-dd has ten characters, which Diferencas checks before cutting it by position.
  if (AIdDps.empty() && data > 0) r.DataRps = FormatDateTime("yyyy-mm-dd", data);
  try {
    r.ValorServicos = ValorEscrito(ANFSe.Servico.Valores.ValorServicos);
  } catch (const std::exception&) {
    // An amount no request can write: nothing is known of it.
  }
  return r;
}

bool TRegistroEnvio::AssinouADps(const TDpsAssinada& ADps) const {
  // The tests for empty text come first because two unknown values would otherwise compare as
  // equal and pass for a match.
  if (ADps.Id.empty() || ADps.Assinatura.empty() || ADps.Id != IdDps) return false;
  for (const std::string& a : Split(' ', AssinaturaDps))
    if (!a.empty() && a == ADps.Assinatura) return true;
  return false;
}

// Keeps the hashes of earlier sends of the same DPS, so that an NFS-e made from one of those is
// still recognised as this note's. They run from oldest to newest, and a repeated one moves to the
// end: "a b" followed by "a" becomes "b a". Hashes of another DPS are not carried over.
void TRegistroEnvio::AnotarDps(const TDpsAssinada& ADps, const TRegistroEnvio& APrevio) {
  std::vector<std::string> assinaturas;
  if (APrevio.Existe && APrevio.IdDps == ADps.Id)
    for (const std::string& a : Split(' ', APrevio.AssinaturaDps))
      if (!a.empty() && a != ADps.Assinatura) assinaturas.push_back(a);
  assinaturas.push_back(ADps.Assinatura);
  // The cut is made at the front, so the oldest hashes go and the one just added stays.
  if (assinaturas.size() > kAssinaturasDps)
    assinaturas.erase(assinaturas.begin(), assinaturas.end() - kAssinaturasDps);
  AssinaturaDps.clear();
  for (const std::string& a : assinaturas) AssinaturaDps += (AssinaturaDps.empty() ? "" : " ") + a;
  DataRps = ADps.DataEmissao;
}

// InstanteDoEnvio reads this text back by position and by writing it again, so a change of format
// here has to be made there too, and the texts already recorded would no longer be read.
std::string TRegistroEnvio::DataDoEnvio(TDateTime AAgora, const std::string& AFuso) {
  return FormatDateTimeBr(AAgora, "dd/mm/yyyy hh:nn:ss") + " " + AFuso;
}

std::optional<TDateTime> TRegistroEnvio::InstanteDoEnvio() const {
  // "dd/mm/yyyy hh:nn:ss" and the offset ("-03:00") of the clock it was read on.
  const std::string data = Trim(DataEnvio);
  // Date and time take 19 characters, then come a blank and an offset of 6, 26 in all. A text of
  // any other length gives no instant.
  constexpr size_t kHora = 19;
  if (data.size() != kHora + 7 || data[kHora] != ' ') return std::nullopt;
  const std::string fuso = data.substr(kHora + 1);
  TDateTime local = 0;
  // Writing the parsed date again and comparing it with the text turns away whatever the parser
  // accepted in a looser form or read as another date.
  if (fuso.size() != 6 || !StrIsTimeZone(fuso) || !TryStrToDateTime(data.substr(0, kHora), local) || local <= 0 ||
      DataDoEnvio(local, fuso) != data)
    return std::nullopt;
  // The offset is what the clock was ahead of UTC.
  return local - UTCParaFuso(0, fuso);
}

// A result with Existe false means that no send is recorded, as there is no table or no row. A
// failure to read throws instead, because taking it for "no send" could let a note go out twice.
// This call may also alter the table, by adding the columns it lacks.
TRegistroEnvio TRegistroEnvio::Ler(TVexaDbConnection& ADb, const TNotaDoEnvio& ANota) {
  TRegistroEnvio registro;
  // A database where no send was recorded yet may not have the table.
  if (!TabelaExiste(ADb)) return registro;
  TVexaDbResult r;
  try {
    CompletarTabela(ADb, ANota);
    r = ADb.Query(ComandoSqlEnvio(TComandoEnvio::Ler, ADb.Dialect()), ChaveDoRegistro(ANota));
  } catch (const EVexaDbError& e) {
    // A table of that name that is not the record's (other columns), or one the user may
    // not read: nothing can say whether the note has a send open.
    throw EVexaException("Não foi possível ler o registro de envio da nota " + IntToStr(ANota.Nota) + " na tabela " +
                         kTabelaEnvio + " do banco de dados (" + UmaLinha(e.what()) +
                         "), e sem ele nada é enviado. O usuário do banco precisa poder ler e gravar essa tabela, " +
                         "com as colunas do comando da seção 3.4 do guia de instalação: crie-a com esse comando " +
                         "(uma tabela com esse nome e outras colunas precisa ser renomeada antes), ou dê a ele " +
                         "essa permissão, e execute de novo.");
  }
  if (r.Empty()) return registro;
  registro.Existe = true;
  registro.Rota = Texto(r, "ROTA");
  registro.Provedor = Texto(r, "PROVEDOR");
  registro.NumeroRps = Texto(r, "NUMERO_RPS");
  registro.SerieRps = Texto(r, "SERIE_RPS");
  registro.NumeroLote = Texto(r, "NUMERO_LOTE");
  registro.IdDps = Texto(r, "ID_DPS");
  registro.DataEnvio = Texto(r, "DATA_ENVIO");
  // NULL leaves the taker unset, that is unknown, while an empty text means it was sent without a
  // document. Gravar writes the two apart in the same way.
  if (!r.Field(0, "TOMADOR").IsNull()) registro.Tomador = OnlyNumber(r.Field(0, "TOMADOR").AsString());
  const std::string valor = Texto(r, "VALOR_SERVICOS");
  if (!r.Field(0, "VALOR_SERVICOS").IsNull() && !valor.empty()) {
    // Kept as the request wrote it ("47.60"); a text that is no amount is not known.
    try {
      // The amount is held in whole cents, so the text "47.60" becomes 4760 and later comparisons
      // are exact.
      registro.ValorServicos = ValorEscrito(r.Field(0, "VALOR_SERVICOS").AsFloat());
    } catch (const std::exception&) {
    }
  }
  registro.DataRps = Texto(r, "DATA_RPS");
  registro.AssinaturaDps = Texto(r, "ASSINATURA_DPS");
  return registro;
}

// Replaces the note's row by deleting it and inserting a new one, so a resend leaves one row for
// the key. It opens and commits no transaction of its own: the caller's has to cover these steps,
// or a failed insert would lose the earlier record.
void TRegistroEnvio::Gravar(TVexaDbConnection& ADb, const TNotaDoEnvio& ANota) const {
  try {
    const TVexaDbDialect d = ADb.Dialect();
    ADb.Execute(ComandoSqlEnvio(TComandoEnvio::CriarTabela, d), {});
    const TVexaDbParams chave = ChaveDoRegistro(ANota);
    ADb.Execute(ComandoSqlEnvio(TComandoEnvio::Apagar, d), chave);
    auto texto = [](const std::string& v) { return v.empty() ? TVexaDbValue::Null() : TVexaDbValue::Text(v); };
    // The values go by position, 14 in all: the three of the key, then the fields in the order
    // pushed below. A new column has to be added at the same place here and in the insert
    // statement.
    TVexaDbParams p = chave;
    // These three are written as text even when empty; the four of the next loop become NULL when
    // empty.
    for (const std::string* v : {&Rota, &Provedor, &NumeroRps}) p.push_back(TVexaDbValue::Text(*v));
    for (const std::string* v : {&SerieRps, &NumeroLote, &IdDps, &DataEnvio}) p.push_back(texto(*v));
    // Does not go through texto, which would turn a taker without a document into NULL and so into
    // an unknown one.
    p.push_back(Tomador ? TVexaDbValue::Text(*Tomador) : TVexaDbValue::Null());
    // The decimal point is fixed, whatever the display format: 4760 cents are written "47.60", the
    // form Ler reads back.
    p.push_back(ValorServicos ? TVexaDbValue::Text(FloatToString(static_cast<double>(*ValorServicos) / 100.0, '.',
                                                                 "0.00"))
                              : TVexaDbValue::Null());
    p.push_back(texto(DataRps));
    p.push_back(texto(AssinaturaDps));
    ADb.Execute(ComandoSqlEnvio(TComandoEnvio::Gravar, d), p);
  } catch (const std::exception& e) {
    // Without the record nothing goes out: the mark's transaction is undone with it.
    throw EVexaException("Não foi possível registrar o envio da nota " + IntToStr(ANota.Nota) + " na tabela " +
                         kTabelaEnvio + " do banco de dados (" + UmaLinha(e.what()) + "). O usuário do banco " +
                         "precisa poder criar essa tabela e gravar nela: crie-a com o comando da seção 3.4 do guia " +
                         "de instalação, ou dê a ele essa permissão, e execute de novo.");
  }
}

// Does not look for the table first and catches nothing, so the table has to exist and a database
// error reaches the caller.
void TRegistroEnvio::Apagar(TVexaDbConnection& ADb, const TNotaDoEnvio& ANota) {
  ADb.Execute(ComandoSqlEnvio(TComandoEnvio::Apagar, ADb.Dialect()), ChaveDoRegistro(ANota));
}

// Gives the name of the first other note recorded with this DPS, or '' when there is none. An
// empty Id is not searched for, since it identifies no DPS.
std::string TRegistroEnvio::OutraNotaDaDps(TVexaDbConnection& ADb, const TNotaDoEnvio& ANota,
                                           const std::string& AIdDps) {
  if (Trim(AIdDps).empty() || !TabelaExiste(ADb)) return {};
  const TVexaDbResult r =
      ADb.Query(ComandoSqlEnvio(TComandoEnvio::NotasDaDps, ADb.Dialect()), {TVexaDbValue::Text(AIdDps)});
  for (size_t i = 0; i < r.Rows.size(); ++i) {
    const TNotaDoEnvio nota{r.Field(i, "COD_FILIAL").AsInt32(), r.Field(i, "COD_NOTA_SERVICO").AsInt32(),
                            r.Field(i, "COD_PROFISSIONAL").AsInt32()};
    if (!(nota == ANota)) return nota.Nome();
  }
  return {};
}

// A certain match is returned at once. A doubtful one is kept in r while the search goes on,
// because a later row may give certainty; with neither, the default TOutraNota comes back. The key
// decides alone for a national NFS-e, and otherwise the number, the provider, the code and the RPS
// are weighed in turn.
TOutraNota TRegistroEnvio::OutraNotaComNFSe(TVexaDbConnection& ADb, const TNotaDoEnvio& ANota,
                                            const std::string& ACnpjPrestador, const TNFSeLida& ALida) {
  const TNotaDoEnvio esta{ANota.Filial, ANota.Nota, ANota.Profissional >= 1 ? ANota.Profissional : 0};
  TOutraNota r;
  if (ALida.Nacional) {
    // A national NFS-e is its access key: another number is never it, nor the same number
    // of another key (a municipal numbering, another environment).
    if (Trim(ALida.Chave).empty()) return r;
    // The notes are searched first and then the professionals' part; only the second query is
    // asked for COD_PROFISSIONAL.
    for (const bool prof : {false, true}) {
      const TVexaDbResult q =
          ADb.Query(ComandoSqlCiclo(TComandoCiclo::NotaComChave, prof), {TVexaDbValue::Text(Trim(ALida.Chave))});
      for (size_t i = 0; i < q.Rows.size(); ++i) {
        const TNotaDoEnvio nota{esta.Filial, q.Field(i, "COD_NOTA_SERVICO").AsInt32(),
                                prof ? q.Field(i, "COD_PROFISSIONAL").AsInt32() : 0};
        if (nota.Nota == esta.Nota && nota.Profissional == esta.Profissional) continue;
        return {TOutraNota::TTipo::Mesma, nota.Nome(), "CodigoVerificacao " + Trim(ALida.Chave)};
      }
    }
    return r;
  }
  const std::string numero = NumeroDaNFSe(ALida.Numero);
  if (numero.empty() || numero == "0") return r;
  // The pattern is wide because the number may be stored as "0501" or "501.00". For 501 it also
  // brings 1501 and 5010, which the comparison through NumeroDaNFSe below discards.
  const TVexaDbValue padrao = TVexaDbValue::Text("%" + numero + "%");
  const TVexaDbResult q = ADb.Query(ComandoSqlCiclo(TComandoCiclo::NotasComNFSe, false),
                                    {TVexaDbValue::Integer(ANota.Filial), padrao, TVexaDbValue::Integer(ANota.Filial),
                                     padrao});
  for (size_t i = 0; i < q.Rows.size(); ++i) {
    const TNotaDoEnvio nota{ANota.Filial, q.Field(i, "COD_NOTA_SERVICO").AsInt32(),
                            q.Field(i, "COD_PROFISSIONAL").AsInt32()};
    // The same number of another provider (another company's notes) is another NFS-e.
    const std::string prestador = OnlyNumber(q.Field(i, "CnpjPrestador").AsString());
    // A row is left out for its provider only when both CNPJs are known and differ. ACnpjPrestador
    // has to come as digits alone, since it is compared with a text reduced to digits.
    if (nota == esta || (!prestador.empty() && !ACnpjPrestador.empty() && prestador != ACnpjPrestador)) continue;
    const std::string guardado = Trim(q.Field(i, "NumeroNFSe").AsString());
    if (NumeroDaNFSe(guardado) != numero) continue;
    const std::string codigo = Trim(q.Field(i, "CodigoVerificacao").AsString());
    const std::string rps = Trim(q.Field(i, "NumeroRPS").AsString());
    const std::string serie = Trim(q.Field(i, "SerieRPS").AsString());
    const std::string achado = "NumeroNFSe " + guardado + (codigo.empty() ? ", sem CodigoVerificacao" : ", CodigoVerificacao " + codigo) +
                               (rps.empty() ? ", sem NumeroRPS" : ", NumeroRPS " + rps + (serie.empty() ? "" : " série " + serie));
    // When both codes are known they settle the matter, and the RPS is not consulted even if it
    // agrees. Upper and lower case count as the same.
    if (!codigo.empty() && !ALida.Codigo.empty()) {
      // Two codes are two documents.
      if (AnsiUpperCase(codigo) == AnsiUpperCase(ALida.Codigo)) return {TOutraNota::TTipo::Mesma, nota.Nome(), achado};
      continue;
    }
    // Without both codes, the RPS the NFS-e states tells.
    if (Trim(ALida.NumeroRps).empty()) {
      // Without an RPS number to compare, the shared number proves nothing either way. A later
      // doubtful row replaces this one.
      r = {TOutraNota::TTipo::Incerta, nota.Nome(), achado};
      continue;
    }
    // A stored RPS of "0012" or "12.00" is reduced to 12 before comparing; one that is no whole
    // number is compared as its own text. The series counts only when both sides have it, and a
    // row without an RPS number is no match.
    const bool mesmoRps =
        !rps.empty() && ChaveNumero(NumeroDaNFSe(rps).empty() ? rps : NumeroDaNFSe(rps)) == ChaveNumero(ALida.NumeroRps) &&
        (serie.empty() || Trim(ALida.SerieRps).empty() ||
         ChaveNumero(AnsiUpperCase(serie)) == ChaveNumero(AnsiUpperCase(Trim(ALida.SerieRps))));
    if (mesmoRps) return {TOutraNota::TTipo::Mesma, nota.Nome(), achado};
  }
  return r;
}

// An empty result means that no difference was found, not that everything was compared: a value
// missing on either side is passed over. When both sides have a signed DPS, it decides alone and
// the fields below are not looked at.
std::string TRegistroEnvio::Diferencas(const TNFSeLida& ALida) const {
  std::vector<std::string> d;
  // The national NFS-e of this send carries the DPS it signed, whatever else it states.
  if (ALida.Nacional && !IdDps.empty() && !DataRps.empty() && !AssinaturaDps.empty() && ALida.Dps.Conhecida()) {
    // A known signature ends the comparison, since the signed content is the note's own. Past this
    // point either the Id differs or the same Id was signed anew, and each has its own message.
    if (AssinouADps(ALida.Dps)) return {};
    if (ALida.Dps.Id != IdDps) return "a DPS " + ALida.Dps.Id + " onde a nota enviou a DPS " + IdDps;
    return "a DPS " + ALida.Dps.Id + " emitida em " + ALida.Dps.DataEmissao + ", com outra assinatura: outra DPS " +
           "com a mesma série e o mesmo número, não a que a nota assinou (emitida em " + DataRps + ")";
  }
  const std::string rps = Trim(ALida.NumeroRps);
  if (!rps.empty() && !NumeroRps.empty() && ChaveNumero(rps) != ChaveNumero(NumeroRps))
    d.push_back((ALida.Nacional ? "a DPS " : "o RPS ") + rps + " onde a nota foi enviada com " + NumeroRps);
  const std::string serie = Trim(ALida.SerieRps);
  if (!serie.empty() && !SerieRps.empty() &&
      ChaveNumero(AnsiUpperCase(serie)) != ChaveNumero(AnsiUpperCase(SerieRps)))
    d.push_back("a série " + serie + " onde a nota foi enviada com a série " + SerieRps);
  // A document on one side only is a difference: a taker without one is another taker.
  if (ALida.Tomador && Tomador && ChaveNumero(*ALida.Tomador) != ChaveNumero(*Tomador))
    d.push_back(OTomador(*ALida.Tomador) + " onde a nota enviou " +
                (Tomador->empty() ? std::string("o tomador sem CPF/CNPJ") : *Tomador));
  // Both amounts are whole cents, so one cent is already a difference. A recorded amount of zero
  // is not compared.
  if (ALida.ValorServicos && ValorServicos && *ValorServicos > 0 && *ALida.ValorServicos != *ValorServicos)
    d.push_back("o valor dos serviços " + Valor(*ALida.ValorServicos) + " onde a nota enviou " + Valor(*ValorServicos));
  if (ALida.DataRps && !ALida.Nacional && DataRps.size() == 10) {
    TDateTime enviada = 0;
    // The recorded "2024-03-05" is turned into "05/03/2024" for the parser. Both dates are whole
    // days, so the limit of 1.5 lets a gap of one day pass and reports one of two days.
    if (TryStrToDateTime(DataRps.substr(8, 2) + "/" + DataRps.substr(5, 2) + "/" + DataRps.substr(0, 4), enviada) &&
        std::fabs(Dia(enviada) - *ALida.DataRps) > 1.5)
      d.push_back("a data do RPS " + DiaBr(*ALida.DataRps) + " onde a nota foi enviada com " + DiaBr(enviada));
  }
  std::string r;
  for (const std::string& l : d) r += (r.empty() ? "" : "; ") + l;
  return r;
}

// Compares what was sent with what the note holds now, whereas Diferencas compares the send with
// an NFS-e. Only the taker and the amount are looked at, and each is skipped when either side does
// not know it.
std::string TRegistroEnvio::Alteracoes(const TRegistroEnvio& AAgora, const TNFSeLida& ALida, bool AProfissional) const {
  // What the send stated: the record's, else what its own NFS-e states.
  const std::optional<std::string> tomador = Tomador ? Tomador : ALida.Tomador;
  // The record comes first, and the NFS-e fills in for one that lacks the amount, such as a row
  // written before the column was added.
  const std::optional<int64_t> valor = ValorServicos ? ValorServicos : ALida.ValorServicos;
  std::vector<std::string> d;
  if (tomador && AAgora.Tomador && ChaveNumero(*tomador) != ChaveNumero(*AAgora.Tomador))
    d.push_back(ColunaDaNota(AProfissional, "CnpjTomador") + " " + Documento(*tomador) + " no envio, " +
                Documento(*AAgora.Tomador) + " agora");
  // The tests ask whether the amounts are set, not whether they differ from zero, so a change from
  // or to zero is reported here.
  if (valor && AAgora.ValorServicos && *valor != *AAgora.ValorServicos)
    d.push_back(ColunaDaNota(AProfissional, "ValorServicos") + " " + Valor(*valor) + " no envio, " +
                Valor(*AAgora.ValorServicos) + " agora");
  std::string r;
  for (const std::string& l : d) r += (r.empty() ? "" : "; ") + l;
  return r;
}

// Takes cents and not units: 4760 is divided to 47.6, and the mask writes it with two decimals.
std::string TRegistroEnvio::Valor(int64_t ACentavos) {
  return FormatFloatBr(static_cast<long double>(ACentavos) / 100.0L, "###,###,##0.00");
}

}  // namespace quorvane
