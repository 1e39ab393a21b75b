// The send of a note and its record (QuorvaneEnvio.hpp).
#include "QuorvaneEnvio.hpp"

#include <algorithm>
#include <exception>

#include "QuorvaneSql.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIndiceNotas.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"
#include "uNotaServico.hpp"
#include "uPrincipal.hpp"

namespace quorvane {

using namespace vexa;
using namespace vexa::platform;

namespace {

TVexaDbParams ChaveDoRegistro(const TNotaDoEnvio& ANota) {
  return {TVexaDbValue::Integer(ANota.Filial), TVexaDbValue::Integer(ANota.Nota),
          TVexaDbValue::Integer(ANota.Profissional >= 1 ? ANota.Profissional : 0)};
}

bool TabelaExiste(TVexaDbConnection& ADb) {
  const TVexaDbResult r = ADb.Query(ComandoSqlEnvio(TComandoEnvio::TabelaExiste, ADb.Dialect()), {});
  return !r.Empty() && !r.Rows[0][0].IsNull();
}

// The statements of the guide's section 3.4 that complete a table of the first form.
std::string ComandosDoGuia(const std::vector<std::string>& AColunas, TVexaDbDialect ADialeto) {
  std::string r;
  for (const std::string& c : AColunas) r += (r.empty() ? "" : "; ") + ComandoSqlAcrescentarColunaEnvio(c, ADialeto);
  return r;
}

// Adds to the record's table the columns it lacks (a table of the first form).
void CompletarTabela(TVexaDbConnection& ADb, const TNotaDoEnvio& ANota) {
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

}  // namespace

std::string TNotaDoEnvio::Nome() const {
  return IntToStr(Nota) + (Profissional >= 1 ? " do profissional " + IntToStr(Profissional) : std::string());
}

TRegistroEnvio TRegistroEnvio::DaNota(const TNFSe& ANFSe, const std::string& AIdDps) {
  TRegistroEnvio r;
  r.NumeroRps = Trim(ANFSe.IdentificacaoRps.Numero);
  r.SerieRps = Trim(ANFSe.IdentificacaoRps.Serie);
  r.IdDps = Trim(AIdDps);
  r.Tomador = OnlyNumber(ANFSe.Tomador.IdentificacaoTomador.CpfCnpj);
  try {
    r.ValorServicos = ValorEscrito(ANFSe.Servico.Valores.ValorServicos);
  } catch (const std::exception&) {
    // An amount no request can write: nothing is known of it.
  }
  return r;
}

TRegistroEnvio TRegistroEnvio::ComPartesDe(const TRegistroEnvio& ANota) const {
  TRegistroEnvio r = *this;
  if (!r.Tomador) r.Tomador = ANota.Tomador;
  if (!r.ValorServicos) r.ValorServicos = ANota.ValorServicos;
  return r;
}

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
  if (!r.Field(0, "TOMADOR").IsNull()) registro.Tomador = OnlyNumber(r.Field(0, "TOMADOR").AsString());
  const std::string valor = Texto(r, "VALOR_SERVICOS");
  if (!r.Field(0, "VALOR_SERVICOS").IsNull() && !valor.empty()) {
    // Kept as the request wrote it ("47.60"); a text that is no amount is not known.
    try {
      registro.ValorServicos = ValorEscrito(r.Field(0, "VALOR_SERVICOS").AsFloat());
    } catch (const std::exception&) {
    }
  }
  return registro;
}

void TRegistroEnvio::Gravar(TVexaDbConnection& ADb, const TNotaDoEnvio& ANota) const {
  try {
    const TVexaDbDialect d = ADb.Dialect();
    ADb.Execute(ComandoSqlEnvio(TComandoEnvio::CriarTabela, d), {});
    const TVexaDbParams chave = ChaveDoRegistro(ANota);
    ADb.Execute(ComandoSqlEnvio(TComandoEnvio::Apagar, d), chave);
    auto texto = [](const std::string& v) { return v.empty() ? TVexaDbValue::Null() : TVexaDbValue::Text(v); };
    TVexaDbParams p = chave;
    for (const std::string* v : {&Rota, &Provedor, &NumeroRps}) p.push_back(TVexaDbValue::Text(*v));
    for (const std::string* v : {&SerieRps, &NumeroLote, &IdDps, &DataEnvio}) p.push_back(texto(*v));
    p.push_back(Tomador ? TVexaDbValue::Text(*Tomador) : TVexaDbValue::Null());
    p.push_back(ValorServicos ? TVexaDbValue::Text(FloatToString(static_cast<double>(*ValorServicos) / 100.0, '.',
                                                                 "0.00"))
                              : TVexaDbValue::Null());
    ADb.Execute(ComandoSqlEnvio(TComandoEnvio::Gravar, d), p);
  } catch (const std::exception& e) {
    // Without the record nothing goes out: the mark's transaction is undone with it.
    throw EVexaException("Não foi possível registrar o envio da nota " + IntToStr(ANota.Nota) + " na tabela " +
                         kTabelaEnvio + " do banco de dados (" + UmaLinha(e.what()) + "). O usuário do banco " +
                         "precisa poder criar essa tabela e gravar nela: crie-a com o comando da seção 3.4 do guia " +
                         "de instalação, ou dê a ele essa permissão, e execute de novo.");
  }
}

void TRegistroEnvio::Apagar(TVexaDbConnection& ADb, const TNotaDoEnvio& ANota) {
  ADb.Execute(ComandoSqlEnvio(TComandoEnvio::Apagar, ADb.Dialect()), ChaveDoRegistro(ANota));
}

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

std::string TRegistroEnvio::OutraNotaComNFSe(TVexaDbConnection& ADb, const TNotaDoEnvio& ANota,
                                             const std::string& ACnpjPrestador, const std::string& ANumero,
                                             const std::string& AChave) {
  const TNotaDoEnvio esta{ANota.Filial, ANota.Nota, ANota.Profissional >= 1 ? ANota.Profissional : 0};
  const int64_t numero = StrToInt64Def(RemoveZerosEsquerda(Trim(ANumero)), 0);
  if (numero > 0) {
    const TVexaDbResult r = ADb.Query(ComandoSqlCiclo(TComandoCiclo::NotasComNFSe, false),
                                      {TVexaDbValue::Integer(ANota.Filial), TVexaDbValue::Integer(numero),
                                       TVexaDbValue::Integer(ANota.Filial), TVexaDbValue::Integer(numero)});
    for (size_t i = 0; i < r.Rows.size(); ++i) {
      const TNotaDoEnvio nota{ANota.Filial, r.Field(i, "COD_NOTA_SERVICO").AsInt32(),
                              r.Field(i, "COD_PROFISSIONAL").AsInt32()};
      // The same number of another provider (another company's notes) is another NFS-e.
      const std::string prestador = OnlyNumber(r.Field(i, "CnpjPrestador").AsString());
      if (nota == esta || (!prestador.empty() && !ACnpjPrestador.empty() && prestador != ACnpjPrestador)) continue;
      return nota.Nome();
    }
  }
  if (Trim(AChave).empty()) return {};
  for (const bool prof : {false, true}) {
    const TVexaDbResult r =
        ADb.Query(ComandoSqlCiclo(TComandoCiclo::NotaComChave, prof), {TVexaDbValue::Text(Trim(AChave))});
    for (size_t i = 0; i < r.Rows.size(); ++i) {
      const TNotaDoEnvio nota{esta.Filial, r.Field(i, "COD_NOTA_SERVICO").AsInt32(),
                              prof ? r.Field(i, "COD_PROFISSIONAL").AsInt32() : 0};
      if (nota.Nota == esta.Nota && nota.Profissional == esta.Profissional) continue;
      return nota.Nome();
    }
  }
  return {};
}

std::string TRegistroEnvio::Diferencas(const TNFSe& ALida, bool ANacional, bool AServicosIlegiveis) const {
  std::vector<std::string> d;
  const std::string rps = Trim(ALida.IdentificacaoRps.Numero);
  if (!rps.empty() && !NumeroRps.empty() && ChaveNumero(rps) != ChaveNumero(NumeroRps))
    d.push_back((ANacional ? "a DPS " : "o RPS ") + rps + " onde a nota foi enviada com " + NumeroRps);
  const std::string serie = Trim(ALida.IdentificacaoRps.Serie);
  if (!serie.empty() && !SerieRps.empty() &&
      ChaveNumero(AnsiUpperCase(serie)) != ChaveNumero(AnsiUpperCase(SerieRps)))
    d.push_back("a série " + serie + " onde a nota foi enviada com a série " + SerieRps);
  const std::string tomador = OnlyNumber(ALida.Tomador.IdentificacaoTomador.CpfCnpj);
  if (!tomador.empty() && Tomador && !Tomador->empty() && ChaveNumero(tomador) != ChaveNumero(*Tomador))
    d.push_back("o tomador (CPF/CNPJ) " + tomador + " onde a nota enviou " + *Tomador);
  // An amount the NFS-e states in a text that is no number is not what it holds in its
  // place (the reader's alert says what that is): it is not compared.
  const double valor = ALida.Servico.Valores.ValorServicos;
  if (valor > 0 && ValorServicos && *ValorServicos > 0 && !AServicosIlegiveis) {
    int64_t lido = 0;
    try {
      lido = ValorEscrito(valor);
    } catch (const std::exception&) {
      lido = -1;
    }
    if (lido != *ValorServicos)
      d.push_back("o valor dos serviços " + FormatFloatBr(valor, "###,###,##0.00") + " onde a nota enviou " +
                  Valor(*ValorServicos));
  }
  std::string r;
  for (const std::string& l : d) r += (r.empty() ? "" : "; ") + l;
  return r;
}

std::string TRegistroEnvio::Alteracoes(const TRegistroEnvio& AAgora, bool AProfissional) const {
  std::vector<std::string> d;
  if (Tomador && AAgora.Tomador && ChaveNumero(*Tomador) != ChaveNumero(*AAgora.Tomador))
    d.push_back(ColunaDaNota(AProfissional, "CnpjTomador") + " " + Documento(*Tomador) + " no envio, " +
                Documento(*AAgora.Tomador) + " agora");
  if (ValorServicos && AAgora.ValorServicos && *ValorServicos != *AAgora.ValorServicos)
    d.push_back(ColunaDaNota(AProfissional, "ValorServicos") + " " + Valor(*ValorServicos) + " no envio, " +
                Valor(*AAgora.ValorServicos) + " agora");
  std::string r;
  for (const std::string& l : d) r += (r.empty() ? "" : "; ") + l;
  return r;
}

std::string TRegistroEnvio::OQueDiz(const TNFSe& ALida) {
  const std::string tomador = OnlyNumber(ALida.Tomador.IdentificacaoTomador.CpfCnpj);
  return "o tomador (CPF/CNPJ) " + Documento(tomador) + " e o valor dos serviços " +
         FormatFloatBr(ALida.Servico.Valores.ValorServicos, "###,###,##0.00");
}

std::string TRegistroEnvio::Valor(int64_t ACentavos) {
  return FormatFloatBr(static_cast<long double>(ACentavos) / 100.0L, "###,###,##0.00");
}

}  // namespace quorvane
