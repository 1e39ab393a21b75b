/*
 * Fills the invoice from a WebFisco document. LerXml normalises the text in Arquivo, parses it and
 * lets the root's name choose LerXmlNfse or LerXmlRps, which write to the same NFSe object.
 * Numbered elements are rebuilt into lists in two ways: the NFS-e record is read until a slot is
 * empty, the RPS up to its last filled slot, gaps included. The tags of LerXmlRps mirror those
 * TNFSeW_WebFisco::GerarXml writes, so both have to change together.
 */
#include "WebFisco.LerXml.hpp"

#include <string>

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

std::string NomeNumerado(const char* AStem, int ANumero) { return AStem + std::to_string(ANumero); }

// The issue date of a record: "nfedata" (its '-' read as '/') and, when given, "nfehora".
TDateTime DataHoraNfse(const TVexaXmlNode* ARaiz) {
  // With "2024-03-05" and "10:20:30" the text to convert is "2024/03/05T10:20:30"; without an hour
  // it is the date alone. Without a date the result is 0, even if an hour is given.
  const std::string data = FastStringReplace(LerStr(ARaiz, "nfedata"), "-", "/", rfReplaceAll);
  const std::string hora = LerStr(ARaiz, "nfehora");
  if (data.empty()) return 0;
  return EncodeDataHora(hora.empty() ? data : data + "T" + hora, "YYYY/MM/DD");
}

// The highest slot 1..AUltimo for which ATemValor holds; 0 when none.
template <class F>
int UltimoPreenchido(int AUltimo, F ATemValor) {
  // Searches from the top, so an empty slot below a filled one does not matter: with 1 and 3
  // filled the result is 3.
  for (int n = AUltimo; n >= 1; --n)
    if (ATemValor(n)) return n;
  return 0;
}

}  // namespace

void TNFSeR_WebFisco::Configuracao() {
  TNFSeRClass::Configuracao();
  ElementosNota.insert(ElementosNota.end(), {"EnvNfe", "item", "registro"});
}

bool TNFSeR_WebFisco::LerXml() {
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_WebFisco.LerXml: NFSe ou provedor não informado");
  if (Trim(Arquivo).empty()) throw Exception("Arquivo xml não carregado.");
  LerParamsTabIni(true);
  Arquivo = NormatizarXml(Arquivo);
  // The root is reached through lido, which therefore has to live until the chosen reader returns.
  const TDocumentoLido lido(*this);
  const TVexaXmlNode* raiz = lido.Raiz();
  tpXML = raiz->LocalName() == "EnvNfe" ? txmlRPS : txmlNFSe;
  NFSe->tpXML = tpXML;
  if (tpXML == txmlRPS)
    LerXmlRps(raiz);
  else
    LerXmlNfse(raiz);
  return true;
}

void TNFSeR_WebFisco::LerXmlNfse(const TVexaXmlNode* r) {
  TNFSe& f = *NFSe;
  f.Numero = LerStr(r, "nfenumero");
  f.DataEmissao = DataHoraNfse(r);
  f.CodigoVerificacao = LerStr(r, "nfeautenticacao");
  f.SituacaoNfse = UpperCase(LerStr(r, "nfestatus")) == "SIM" ? snCancelado : snNormal;
  f.InfID.ID = LerStr(r, "nfecontrole");
  f.Prestador.IdentificacaoPrestador.CpfCnpj = LerStr(r, "emitentecnpj");
  f.IdentificacaoRps.Numero = LerStr(r, "nfenumerorps");
  f.Link = LerLink(r, "nfelink");
  f.MotivoCancelamento = LerStr(r, "nfeobservacoes");

  auto& t = f.Tomador;
  t.RazaoSocial = LerStr(r, "destinatariorsocial");
  t.IdentificacaoTomador.CpfCnpj = LerStr(r, "destinatariocnpj");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(r, "destinatarioinscest");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(r, "destinatarioinscmun");
  t.Endereco.Endereco = LerStr(r, "destinatarioendereco");
  t.Endereco.Numero = LerStr(r, "destinatarionumero");
  t.Endereco.Complemento = LerStr(r, "destinatariocomplemento");
  t.Endereco.Bairro = LerStr(r, "destinatariobairro");
  t.Endereco.xMunicipio = LerStr(r, "destinatariocidade");
  t.Endereco.UF = LerStr(r, "destinatarioestado");
  t.Endereco.CEP = LerStr(r, "destinatariocep");

  auto& parcelas = f.CondicaoPagamento.Parcelas;
  parcelas.Clear();
  // The loop has no upper limit of its own; it ends because a missing element reads as empty. If
  // nfenumfatura1 and nfenumfatura3 are given without nfenumfatura2, one instalment results.
  for (int n = 1;; ++n) {
    const std::string numero = LerStr(r, NomeNumerado("nfenumfatura", n));
    if (numero.empty()) break;
    TParcelasCollectionItem& p = *parcelas.New();
    p.Parcela = numero;
    p.DataVencimento = LerData(r, NomeNumerado("nfedatfatura", n), tcDat);
    p.Valor = LerDec(r, NomeNumerado("nfevalfatura", n));
  }
  // The count of the instalments is the number the document states.
  f.CondicaoPagamento.QtdParcela = parcelas.Count();

  auto& v = f.Servico.Valores;
  v.ValorServicos = LerDec(r, "nfevalor");
  v.ValorIss = LerDec(r, "nfevaliss");
  v.ValorIssRetido = LerDec(r, "nfevalissretido");
  v.DescontoIncondicionado = LerDec(r, "nfevaldescincondicional");
  v.DescontoCondicionado = LerDec(r, "nfevaldescoutros");
  v.AliquotaPis = LerDec(r, "nfealiqpis");
  v.ValorPis = LerDec(r, "nfevalpis");
  v.AliquotaCofins = LerDec(r, "nfealiqcofins");
  v.ValorCofins = LerDec(r, "nfevalcofins");
  v.AliquotaCsll = LerDec(r, "nfealiqcsll");
  v.ValorCsll = LerDec(r, "nfevalcsll");
  v.AliquotaInss = LerDec(r, "nfealiqinss");
  v.ValorInss = LerDec(r, "nfevalinss");
  v.AliquotaIr = LerDec(r, "nfealiqirrf");
  v.ValorIr = LerDec(r, "nfevalirrf");
  // The NFS-e states no net amount: the services less the withholdings and discounts, told.
  TotalizarValores(v, false);

  auto& itens = f.Servico.ItemServico;
  itens.Clear();
  for (int n = 1;; ++n) {
    const std::string codigo = LerStr(r, NomeNumerado("nfeitemserv", n));
    if (codigo.empty()) break;
    auto& it = *itens.New();
    it.ItemListaServico = codigo;
    it.Aliquota = LerDec(r, NomeNumerado("nfealiqserv", n));
    it.ValorUnitario = LerDec(r, NomeNumerado("nfevalserv", n));
    // One amount per item is read and no quantity, so the item counts as one unit: an amount of
    // 150 becomes unit value 150 and total 150.
    it.Quantidade = 1;
    it.ValorTotal = it.ValorUnitario;
    if (n == 1) it.Descricao = RestaurarQuebras(LerStr(r, "nfedescricaoservicos"));
  }
}

// The login and the municipality's CNPJ are not read back, since the writer does not take them
// from the invoice.
void TNFSeR_WebFisco::LerXmlRps(const TVexaXmlNode* r) {
  TNFSe& f = *NFSe;
  auto& p = f.Prestador;
  p.IdentificacaoPrestador.CpfCnpj = LerStr(r, "usr");
  p.ValorReceitaBruta = LerDec(r, "ssrecbr");
  p.DataInicioAtividade = LerData(r, "ssdtini", tcDatVcto);
  p.Anexo = LerStr(r, "ssanexo");

  f.IdentificacaoRps.Numero = LerStr(r, "ctr");
  auto& t = f.Tomador;
  t.RazaoSocial = LerStr(r, "cnpjn");
  t.IdentificacaoTomador.CpfCnpj = LerStr(r, "cnpj");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(r, "ie");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(r, "im");
  t.Endereco.Endereco = LerStr(r, "lgr");
  t.Endereco.Numero = LerStr(r, "num");
  t.Endereco.Complemento = LerStr(r, "cpl");
  t.Endereco.Bairro = LerStr(r, "bai");
  t.Endereco.xMunicipio = LerStr(r, "cid");
  t.Endereco.UF = LerStr(r, "est");
  t.Endereco.CEP = LerStr(r, "cep");
  t.Contato.Telefone = LerStr(r, "fon");
  t.Contato.Email = LerStr(r, "mail");

  f.DataEmissao = LerData(r, "dat", tcDatVcto);
  // Kept as it stands, "0000" included. The issuer's municipality is not read from the document,
  // so on an invoice that has none the writer's comparison fails and it writes the same "0000"
  // again.
  f.Servico.CodigoMunicipio = LerStr(r, "loc");
  f.Servico.ItemListaServico = LerStr(r, "iteser1");
  f.Servico.xItemListaServico = ItemListaServicoDescricao(f.Servico.ItemListaServico);

  auto& v = f.Servico.Valores;
  // Only the exact text "SIM" counts as withheld; letter case matters here, unlike in "nfestatus".
  v.IssRetido = LerStr(r, "ret") == "SIM" ? stRetencao : stNormal;
  v.ValorServicos = LerDec(r, "val");
  v.ValorIss = LerDec(r, "iss");
  v.ValorIssRetido = LerDec(r, "issret");
  v.DescontoIncondicionado = LerDec(r, "desci");
  v.DescontoCondicionado = LerDec(r, "desco");
  v.ValorInss = LerDec(r, "inss");
  v.ValorIr = LerDec(r, "irrf");
  v.ValorCsll = LerDec(r, "csll");
  v.ValorPis = LerDec(r, "pis");
  v.ValorCofins = LerDec(r, "cofins");
  // The rate comes from slot 1 of the service list, which the writer fills only for a Simples
  // Nacional issuer; for others it reads as 0, and the items keep their own rates.
  v.Aliquota = LerDec(r, "alqser1");
  v.OutrosDescontos = LerDec(r, "descoutros");
  // The writer fills the Simples Nacional slots only for an issuer that opts for it.
  const bool sn = !f.Servico.ItemListaServico.empty() || v.Aliquota != 0 || LerDec(r, "valser1") != 0 ||
                  p.ValorReceitaBruta != 0 || !p.Anexo.empty() || p.DataInicioAtividade != 0;
  // The option is inferred, not read from a field of its own. A gross revenue of 50000 alone is
  // enough for snSim; with all six values empty or zero the result is snNao.
  f.OptanteSimplesNacional = sn ? snSim : snNao;

  auto& parcelas = f.CondicaoPagamento.Parcelas;
  parcelas.Clear();
  auto parcela = [&](int n, const char* Sufixo) { return LerStr(r, NomeNumerado("f", n) + Sufixo); };
  // Texts are tested, as the writer leaves unset dates and amounts empty. With f1 and f3 filled
  // the result is 3 and the second instalment is kept blank, so f3 returns to its slot when
  // written again.
  const int nParcelas = UltimoPreenchido(6, [&](int n) {
    return !parcela(n, "n").empty() || !parcela(n, "d").empty() || !parcela(n, "v").empty();
  });
  for (int n = 1; n <= nParcelas; ++n) {
    TParcelasCollectionItem& it = *parcelas.New();
    it.Parcela = parcela(n, "n");
    it.DataVencimento = LerData(r, NomeNumerado("f", n) + "d", tcDatVcto);
    it.Valor = LerDec(r, NomeNumerado("f", n) + "v");
  }
  f.CondicaoPagamento.QtdParcela = parcelas.Count();

  auto& itens = f.Servico.ItemServico;
  itens.Clear();
  const std::string txt = LerStr(r, "txt");
  // Rates and amounts are compared with zero, not with empty text, because the writer puts a zero
  // decimal in an unused slot.
  int nItens = UltimoPreenchido(3, [&](int n) {
    return !LerStr(r, NomeNumerado("item", n)).empty() || LerDec(r, NomeNumerado("aliq", n)) != 0 ||
           LerDec(r, NomeNumerado("val", n)) != 0;
  });
  // A description without a filled slot still needs an item to hold it, or the text would be lost
  // on the next writing.
  if (nItens == 0 && !txt.empty()) nItens = 1;
  for (int n = 1; n <= nItens; ++n) {
    auto& it = *itens.New();
    it.ItemListaServico = LerStr(r, NomeNumerado("item", n));
    it.Aliquota = LerDec(r, NomeNumerado("aliq", n));
    it.ValorUnitario = LerDec(r, NomeNumerado("val", n));
    if (n == 1) it.Descricao = RestaurarQuebras(txt);
  }
}

}  // namespace vexa
