/*
 * Builds the "nfd" document of one invoice, child by child in a fixed order, instead of using an
 * ABRASF writer. GerarXml checks its inputs, resets the state left by an earlier run, then appends
 * the general data, the instalments, the services, the carrier, the taxes and the RPS
 * identification. The helpers read NFSe without checking it, so they rely on the check GerarXml
 * makes first. Too many instalments or services only raise an alert; the document is still written
 * in full.
 */
#include "SmarAPD.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Occurrences of AddNode: written even when empty, or only when filled.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
// Alert identifiers: "#1" for the number and the taxation flag, "#2" for the other
// direct children of nfd.
constexpr const char* kID1 = "#1";
constexpr const char* kID2 = "#2";
// Entries of tbfatura and tbservico beyond this count get an alert.
constexpr int kMaxOcorrencias = 10;
// The municipality code that marks a taker abroad.
constexpr const char* kMunicipioExterior = "9999999";

}  // namespace

// A number that is blank, zero, negative or not numeric counts as absent: "15" gives true, "0" and
// "" give false.
bool TNFSeW_SmarAPD::NumeroNFSeInformado() const { return StrToInt64Def(Trim(NFSe->Numero), 0) > 0; }

// The municipality is tested first, so a taker abroad gets "O" whatever its document. Otherwise 11
// digits, counted without punctuation, give "F"; any other count gives "J", including 14 digits
// and a missing document.
std::string TNFSeW_SmarAPD::TipoPessoa() const {
  if (NFSe->Tomador.Endereco.CodigoMunicipio == kMunicipioExterior) return "O";
  return OnlyNumber(NFSe->Tomador.IdentificacaoTomador.CpfCnpj).size() == 11 ? "F" : "J";
}

// The nature no400 wins over the retention field and gives "i". After that only stNormal and
// stSubstituicao give "false"; every other situation gives "true".
std::string TNFSeW_SmarAPD::ImpostoRetido() const {
  if (NFSe->NaturezaOperacao == no400) return "i";
  const TnfseSituacaoTributaria s = NFSe->Servico.Valores.IssRetido;
  return s == stNormal || s == stSubstituicao ? "false" : "true";
}

// Ten entries pass silently and the eleventh raises the alert. Nothing is cut: the callers have
// already built every entry.
void TNFSeW_SmarAPD::AlertaOcorrencias(const char* Tag, int Quantidade) {
  if (Quantidade > kMaxOcorrencias)
    wAlerta("#54", Tag, "",
            "Número de ocorrências maior que o máximo permitido - Máximo " + std::to_string(kMaxOcorrencias));
}

// Returns true whenever it finishes; a missing invoice or provider is reported by the exception.
// It also changes the invoice, by setting InfID.ID.
bool TNFSeW_SmarAPD::GerarXml() {
  // The namespace comes from the provider.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_SmarAPD.GerarXml: NFSe ou provedor não informado");
  // Settings come before any node because AddNode formats values as it is called. The decimal
  // comma is set after Configuracao so that the configuration cannot put another character back;
  // 1.5 with two decimals then reads "1,50".
  Configuracao();
  Opcoes().DecimalChar = ',';
  // Alerts and document are emptied so that a second call on the same writer does not add to the
  // first one's result.
  ListaDeAlertas.clear();
  Document().SaveOptions = TSaveOptions{xmlNoDecl, xmlNoEmpty};
  Document().Clear();

  auto raiz = CreateElement("nfd");
  // Without a namespace in the catalogue the document is still written (to be shown
  // or kept); the client refuses to send it.
  const std::string& ns = FPAOwner()->GetConfigMsgDados().XmlRps().xmlns;
  if (!ns.empty()) raiz->SetNamespace(ns, PrefixoPadrao);
  // The identifier is the digits of the RPS number followed by the series as it stands: number
  // "12" and series "A" give "12A".
  NFSe->InfID.ID = OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
  // The document takes ownership of the root, and raiz is empty from here on; n is a plain pointer
  // to it, valid while the document keeps that root.
  TVexaXmlNode* n = Document().SetRootElement(std::move(raiz));

  const TNFSe& f = *NFSe;
  const auto& t = f.Tomador;
  const auto& v = f.Servico.Valores;
  // Decided once and used twice: for the number written first and for the RPS group near the end,
  // so the two cannot disagree.
  const bool comNumero = NumeroNFSeInformado();

  // Without a usable number the element still appears, holding "0".
  n->AppendChild(AddNode(tcStr, kID1, "numeronfd", 1, 12, kSempre, comNumero ? f.Numero : std::string("0")));
  n->AppendChild(AddNode(tcStr, kID2, "codseriedocumento", 1, 12, kSempre, f.IdentificacaoRps.Serie));
  n->AppendChild(
      AddNode(tcStr, kID2, "codnaturezaoperacao", 1, 12, kSempre, NaturezaOperacaoToStr(f.NaturezaOperacao)));
  // A constant, the same for every invoice; it is not read from the issuer's or the taker's
  // address.
  n->AppendChild(AddNode(tcStr, kID2, "codigocidade", 1, 1, kSempre, "3"));
  n->AppendChild(AddNode(tcStr, kID2, "inscricaomunicipalemissor", 1, 11, kSempre,
                         f.Prestador.IdentificacaoPrestador.InscricaoMunicipal));
  n->AppendChild(AddNode(tcDatVcto, kID2, "dataemissao", 1, 21, kSempre, f.DataEmissao));
  n->AppendChild(AddNode(tcStr, kID2, "razaotomador", 1, 120, kSempre, t.RazaoSocial));
  n->AppendChild(AddNode(tcStr, kID2, "tppessoa", 1, 1, kSempre, TipoPessoa()));
  n->AppendChild(AddNode(tcStr, kID2, "nomefantasiatomador", 1, 120, kSempre, t.NomeFantasia));
  n->AppendChild(AddNode(tcStr, kID2, "enderecotomador", 1, 50, kSempre, t.Endereco.Endereco));
  n->AppendChild(AddNode(tcStr, kID2, "numeroendereco", 1, 50, kSempre, t.Endereco.Numero));
  n->AppendChild(AddNode(tcStr, kID2, "cidadetomador", 1, 50, kSempre, t.Endereco.xMunicipio));
  n->AppendChild(AddNode(tcStr, kID2, "estadotomador", 1, 50, kSempre, t.Endereco.UF));
  n->AppendChild(AddNode(tcStr, kID2, "paistomador", 1, 50, kSempre, t.Endereco.xPais));
  n->AppendChild(AddNode(tcStr, kID2, "fonetomador", 1, 50, kSempre, t.Contato.Telefone));
  // The layout has a fax element; the invoice has no fax, so it is never written.
  n->AppendChild(AddNode(tcStr, kID2, "faxtomador", 1, 60, kPreenchido, ""));
  // Punctuation is removed to fit the eight positions: "12345-678" becomes "12345678".
  n->AppendChild(AddNode(tcStr, kID2, "ceptomador", 1, 8, kSempre, OnlyNumber(t.Endereco.CEP)));
  n->AppendChild(AddNode(tcStr, kID2, "bairrotomador", 1, 50, kSempre, t.Endereco.Bairro));
  n->AppendChild(AddNode(tcStr, kID2, "emailtomador", 1, 50, kSempre, t.Contato.Email));
  n->AppendChild(AddNode(tcStr, kID2, "cpfcnpjtomador", 1, 14, kSempre, OnlyNumber(t.IdentificacaoTomador.CpfCnpj)));
  n->AppendChild(AddNode(tcStr, kID2, "inscricaoestadualtomador", 1, 14, kSempre,
                         OnlyNumber(t.IdentificacaoTomador.InscricaoEstadual)));
  // Left out when the taker has none, whereas the state registration above is written even when
  // empty.
  n->AppendChild(AddNode(tcStr, kID2, "inscricaomunicipaltomador", 1, 14, kPreenchido,
                         OnlyNumber(t.IdentificacaoTomador.InscricaoMunicipal)));
  n->AppendChild(AddNode(tcStr, kID2, "observacao", 1, 50, kSempre, f.OutrasInformacoes));
  // The instalment group exists only when there are instalments; the service group is appended
  // even when the invoice has no items.
  if (f.CondicaoPagamento.Parcelas.Count() > 0) n->AppendChild(Gerartbfatura());
  n->AppendChild(Gerartbservico());

  const auto& tr = f.Transportadora;
  n->AppendChild(AddNode(tcStr, kID2, "razaotransportadora", 1, 255, kPreenchido, tr.xNomeTrans));
  n->AppendChild(AddNode(tcStr, kID2, "cpfcnpjtransportadora", 1, 20, kPreenchido, OnlyNumber(tr.xCpfCnpjTrans)));
  n->AppendChild(AddNode(tcStr, kID2, "enderecotransportadora", 1, 255, kPreenchido, tr.xEndTrans));
  // The freight type and, below, the two weights are constants, written even when the invoice
  // names no carrier.
  n->AppendChild(AddNode(tcStr, kID2, "tipofrete", 1, 1, kSempre, "2"));
  // Quantity and kind of the goods carried: the invoice has neither.
  n->AppendChild(AddNode(tcStr, kID2, "quantidade", 1, 1, kPreenchido, ""));
  n->AppendChild(AddNode(tcStr, kID2, "especie", 1, 1, kPreenchido, ""));
  n->AppendChild(AddNode(tcStr, kID2, "pesoliquido", 1, 1, kSempre, "0"));
  n->AppendChild(AddNode(tcStr, kID2, "pesobruto", 1, 1, kSempre, "0"));

  // The five withheld taxes are written even at zero, as "0,00"; the deductions further down
  // appear only when filled.
  n->AppendChild(AddNode(tcDe2, kID2, "pis", 1, 15, kSempre, v.ValorPis));
  n->AppendChild(AddNode(tcDe2, kID2, "cofins", 1, 15, kSempre, v.ValorCofins));
  n->AppendChild(AddNode(tcDe2, kID2, "csll", 1, 15, kSempre, v.ValorCsll));
  n->AppendChild(AddNode(tcDe2, kID2, "irrf", 1, 15, kSempre, v.ValorIr));
  n->AppendChild(AddNode(tcDe2, kID2, "inss", 1, 15, kSempre, v.ValorInss));
  n->AppendChild(AddNode(tcStr, kID2, "descdeducoesconstrucao", 1, 500, kPreenchido, v.JustificativaDeducao));
  n->AppendChild(AddNode(tcDe2, kID2, "totaldeducoesconstrucao", 1, 15, kPreenchido, v.ValorDeducoes));
  // Only ttTribnoMun gives "true"; every other taxation type gives "false".
  n->AppendChild(AddNode(tcStr, kID1, "tributadonomunicipio", 1, 5, kSempre,
                         f.TipoTributacaoRPS == ttTribnoMun ? "true" : "false"));

  // An invoice without its NFS-e number is identified by its RPS.
  if (!comNumero) {
    // Goes together with the "0" written in "numeronfd": these three elements are then what ties
    // the document to its RPS.
    n->AppendChild(AddNode(tcStr, kID2, "numerort", 1, 2, kSempre, f.IdentificacaoRps.Numero));
    n->AppendChild(AddNode(tcStr, kID2, "codigoseriert", 1, 2, kSempre, f.IdentificacaoRps.Serie));
    n->AppendChild(AddNode(tcDatVcto, kID2, "dataemissaort", 1, 21, kSempre, f.DataEmissaoRps));
  }
  // A zero date means that no period was given, and the element is left out. Otherwise month and
  // year are joined without a separator: March 2024 gives "032024".
  if (f.Competencia != 0)
    n->AppendChild(AddNode(tcStr, kID2, "fatorgerador", 1, 21, kSempre, FormatDateTime("mmyyyy", f.Competencia)));
  return true;
}

// Each node is moved out of the list into the group, which then owns it; the temporary list lives
// until the loop ends.
std::unique_ptr<TVexaXmlNode> TNFSeW_SmarAPD::Gerartbfatura() {
  auto n = CreateElement("tbfatura");
  for (auto& fatura : Gerarfatura()) n->AppendChild(std::move(fatura));
  return n;
}

// Makes one "fatura" per instalment, in the invoice's order, and checks the count after the loop.
// An empty list gives an empty result, though GerarXml does not call it then.
TNFSeW_SmarAPD::TListaNos TNFSeW_SmarAPD::Gerarfatura() {
  TListaNos r;
  const auto& parcelas = NFSe->CondicaoPagamento.Parcelas;
  for (int i = 0; i < parcelas.Count(); ++i) {
    const auto& p = *parcelas[i];
    auto n = CreateElement("fatura");
    n->AppendChild(AddNode(tcStr, "#55", "numfatura", 1, 12, kSempre, p.Parcela));
    n->AppendChild(AddNode(tcDatVcto, "#56", "vencimentofatura", 1, 12, kSempre, p.DataVencimento));
    n->AppendChild(AddNode(tcDe2, "#57", "valorfatura", 1, 12, kSempre, p.Valor));
    r.push_back(std::move(n));
  }
  AlertaOcorrencias("fatura", parcelas.Count());
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_SmarAPD::Gerartbservico() {
  auto n = CreateElement("tbservico");
  for (auto& servico : Gerarservico()) n->AppendChild(std::move(servico));
  return n;
}

TNFSeW_SmarAPD::TListaNos TNFSeW_SmarAPD::Gerarservico() {
  TListaNos r;
  const auto& itens = NFSe->Servico.ItemServico;
  // Worked out once, since it depends on the invoice and not on the item: every service of the
  // document carries the same flag.
  const std::string retido = ImpostoRetido();
  for (int i = 0; i < itens.Count(); ++i) {
    const auto& it = *itens[i];
    auto n = CreateElement("servico");
    n->AppendChild(AddNode(tcDe2, "#55", "quantidade", 1, 15, kSempre, it.Quantidade));
    n->AppendChild(AddNode(tcStr, "#56", "descricao", 1, 255, kSempre, it.Descricao));
    n->AppendChild(AddNode(tcStr, "#57", "codatividade", 1, 20, kSempre, it.CodServ));
    // The unit price keeps four decimals while the quantity and the rate keep two: 12.5 is written
    // "12,5000" here and "12,50" there.
    n->AppendChild(AddNode(tcDe4, "#57", "valorunitario", 1, 15, kSempre, it.ValorUnitario));
    n->AppendChild(AddNode(tcDe2, "#57", "aliquota", 1, 15, kSempre, it.Aliquota));
    n->AppendChild(AddNode(tcStr, "#57", "impostoretido", 1, 5, kSempre, retido));
    r.push_back(std::move(n));
  }
  AlertaOcorrencias("servico", itens.Count());
  return r;
}

}  // namespace vexa
